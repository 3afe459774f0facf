# Documents kept on file for an employee: kind, name, stored copy, size, type, validity.
TABLE = table("hr_employee_documents", row="HrEmployeeDocument", companion="HrEmployeeDocumentsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("employee_id", INTEGER, constraint="REFERENCES hr_employees (id)"),
    column("type", TEXT),
    column("name", TEXT),
    column("file_path", TEXT),
    column("file_size_bytes", INTEGER, nullable=True),
    column("mime_type", TEXT, nullable=True),
    column("uploaded_at", DATETIME, default=NOW),
    column("expires_at", DATETIME, nullable=True),
    column("notes", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_status", TEXT, default="pending"),
    column("deleted_at", DATETIME, nullable=True),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
])
