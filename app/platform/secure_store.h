#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QThreadPool;

namespace varnek {

// Where the app keeps secrets (tokens, passwords). Log lines may name a key, never a value.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // nullopt when the key holds nothing or the store could not be read (that is logged).
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // True once the value is stored; on false the previous value stays.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // True once the key holds nothing (also when it held nothing before).
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // The desktop's keychain when a Secret Service is on the session bus, otherwise an
    // owner-only file in the support folder ("secure_store.json").
    static std::unique_ptr<SecureStore> createDefault();
};

// For tests: secrets live as long as the object.
class MemorySecureStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QHash<QString, QString> m_values;
};

// A JSON object of key -> value in a file only its owner can read or write (0600, folder
// 0700). If the file was loosened by someone, its permissions are tightened again on the
// next access. Every write re-reads the file and changes only its own key in what the file
// holds at that moment, under "<file>.lock", then replaces the file atomically: a secret
// written meanwhile by another process or another store object is kept. A write whose lock
// cannot be had within a few seconds fails. A damaged file reads as empty;
// before a write replaces it, its bytes are kept beside it as "<file>.damaged-<local time>",
// and when that copy cannot be kept the write fails. Disk work runs on a worker thread,
// one operation at a time in the order they were asked for.
class FileSecureStore final : public SecureStore
{
public:
    explicit FileSecureStore(QString filePath);
    ~FileSecureStore() override;

    const QString& filePath() const { return m_path; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    const QString m_path;
    // Last, so that its destructor waits for queued work while the rest is still alive.
    std::unique_ptr<QThreadPool> m_worker;
};

// The desktop keychain through QtKeychain (libsecret), service "com.varnek.pos".
class KeychainSecureStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
};

} // namespace varnek
