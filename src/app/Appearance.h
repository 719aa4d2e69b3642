#pragma once

#include <QObject>

namespace tillora {

class LocalStore;

// The colour theme: the one in use and the one the page shows.
class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool is_dark READ isDark NOTIFY isDarkChanged)
    // What the page shows: dark until start-up applies the stored theme.
    Q_PROPERTY(bool pageDark READ pageDark NOTIFY pageDarkChanged)

public:
    explicit Appearance(LocalStore& storage, QObject* parent = nullptr);

    [[nodiscard]] bool isDark() const { return m_isDark; }
    [[nodiscard]] bool pageDark() const { return m_pageDark; }

    // Start-up: "dark" or any other non-empty stored text decides; missing or empty keeps dark.
    void restoreStoredTheme();
    Q_INVOKABLE void toggleTheme();
    Q_INVOKABLE void updateThemeClass();

signals:
    void isDarkChanged();
    void pageDarkChanged();
    void storageFailed(const QString& what);

private:
    LocalStore& m_storage;
    bool m_isDark = true;
    bool m_pageDark = true;
};

} // namespace tillora
