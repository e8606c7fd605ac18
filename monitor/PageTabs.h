// The main window's page control: tabs narrower than the desktop style draws them, so that every
// page's caption, "Statistiques" the last, shows whole in the smallest window (852 pixels wide)
// with the desktop's default font.
#pragma once

#include <QTabWidget>

class PageTabs final : public QTabWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageTabs)

public:
    explicit PageTabs(QWidget *parent = nullptr);
};
