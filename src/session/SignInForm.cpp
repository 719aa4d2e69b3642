#include "SignInForm.h"

#include "platform/PropertyAssign.h"

namespace tillora {

void SignInForm::setEmail(const QString& email) {
    assignProperty(this, m_email, email, &SignInForm::fieldsChanged);
}

void SignInForm::setPassword(const QString& password) {
    assignProperty(this, m_password, password, &SignInForm::fieldsChanged);
}

void SignInForm::setPinEntry(const QString& digits) {
    assignProperty(this, m_pinEntry, digits, &SignInForm::fieldsChanged);
}

void SignInForm::setErrors(QVariantMap fieldErrors, const QString& generalError, bool terminalRefused) {
    m_loginErrors = std::move(fieldErrors);
    m_loginGeneralError = generalError;
    m_terminalRefused = terminalRefused;
    emit errorsChanged();
}

void SignInForm::setLoggingIn(bool running) {
    assignProperty(this, m_isLoggingIn, running, &SignInForm::isLoggingInChanged);
}

} // namespace tillora
