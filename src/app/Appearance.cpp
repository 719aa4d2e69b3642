/*
 * Switches the colour theme, stores the choice under "pos_theme", and copies it to the flag the
 * page shows as the last step of both restoring and toggling.
 */
#include "Appearance.h"

#include "platform/LocalStore.h"
#include "platform/PropertyAssign.h"

namespace tillora {

Appearance::Appearance(LocalStore& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage) {}

void Appearance::restoreStoredTheme() {
    const auto stored = m_storage.read("pos_theme");
    if (stored && !stored->empty())
        assignProperty(this, m_isDark, *stored == "dark", &Appearance::isDarkChanged);
    updateThemeClass();
}

void Appearance::toggleTheme() {
    assignProperty(this, m_isDark, !m_isDark, &Appearance::isDarkChanged);
    // A failed write does not undo the switch: the new theme stays in use and the signal reports
    // the key.
    if (!m_storage.write("pos_theme", m_isDark ? "dark" : "light"))
        emit storageFailed(QStringLiteral("pos_theme"));
    updateThemeClass();
}

void Appearance::updateThemeClass() {
    assignProperty(this, m_pageDark, m_isDark, &Appearance::pageDarkChanged);
}

} // namespace tillora
