#include "SignInForm.h"

#include "platform/PropertyAssign.h"

namespace tillora {

void SignInForm::setEmail(const QString& email) { assignProperty(this, m_email, email, &SignInForm::fieldsChanged); }

void SignInForm::setPassword(const QString& password) {
    assignProperty(this, m_password, password, &SignInForm::fieldsChanged);
}

} // namespace tillora
