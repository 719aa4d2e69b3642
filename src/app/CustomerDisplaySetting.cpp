#include "CustomerDisplaySetting.h"

namespace tillora {
namespace {

constexpr int MostScreens = 16;

} // namespace

CustomerDisplaySetting parseCustomerDisplaySetting(const QString& value) {
    const QString text = value.trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return {};
    // Digits only: "2abc", "+2" and " 0x2" are not a screen a shop meant.
    bool digits = text.size() <= 2;
    for (const QChar c : text)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int screen = digits ? text.toInt() : 0;
    if (screen < 1 || screen > MostScreens)
        return {std::nullopt, QStringLiteral("must be the number of the screen the customer faces (1 for the "
                                             "first, 2 for the second) or off, not \"%1\"")
                                  .arg(text)};
    return {screen, {}};
}

} // namespace tillora
