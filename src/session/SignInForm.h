#pragma once

#include <QObject>
#include <QVariantMap>

namespace tillora {

// The sign-in fields and the outcome of the last attempt. The password never leaves C++ except
// into the field that holds it while typed.
class SignInForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString pinEntry READ pinEntry NOTIFY fieldsChanged)
    Q_PROPERTY(QVariantMap loginErrors READ loginErrors NOTIFY errorsChanged)
    Q_PROPERTY(QString loginGeneralError READ loginGeneralError NOTIFY errorsChanged)
    Q_PROPERTY(bool isLoggingIn READ isLoggingIn NOTIFY isLoggingInChanged)
    // The back office refused this terminal rather than the PIN: the overlay offers to pair again.
    Q_PROPERTY(bool terminalRefused READ terminalRefused NOTIFY errorsChanged)

public:
    explicit SignInForm(QObject* parent = nullptr)
        : QObject(parent) {}

    [[nodiscard]] QString email() const { return m_email; }
    [[nodiscard]] QString password() const { return m_password; }
    [[nodiscard]] QString pinEntry() const { return m_pinEntry; }
    [[nodiscard]] QVariantMap loginErrors() const { return m_loginErrors; }
    [[nodiscard]] QString loginGeneralError() const { return m_loginGeneralError; }
    [[nodiscard]] bool isLoggingIn() const { return m_isLoggingIn; }
    [[nodiscard]] bool terminalRefused() const { return m_terminalRefused; }

    void setEmail(const QString& email);
    void setPassword(const QString& password);
    void setPinEntry(const QString& digits);
    void setErrors(QVariantMap fieldErrors, const QString& generalError, bool terminalRefused = false);
    void setLoggingIn(bool running);

signals:
    void fieldsChanged();
    // Raised after both error properties are assigned, so a handler does not see new field errors
    // beside an old general one.
    void errorsChanged();
    void isLoggingInChanged();

private:
    QString m_email;
    QString m_password;
    QString m_pinEntry;
    QVariantMap m_loginErrors;
    QString m_loginGeneralError;
    bool m_isLoggingIn = false;
    bool m_terminalRefused = false;
};

} // namespace tillora
