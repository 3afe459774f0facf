# Shop tasks that an employee completed: which task, by whom, when.
TABLE = table("employee_task_completions", row="EmployeeTaskCompletion",
              companion="EmployeeTaskCompletionsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("task_id", TEXT),
    column("completed_by", TEXT),
    column("completed_at", DATETIME, default=NOW),
    column("kind", TEXT),
    column("product_name", TEXT),
])
