#include "monitor/PageTabs.h"

#include <QProxyStyle>
#include <QTabBar>

namespace {

// The desktop style with half its blank space beside each tab's caption.
class NarrowTabsStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

} // namespace

PageTabs::PageTabs(QWidget *parent)
    : QTabWidget(parent) {
    auto *style = new NarrowTabsStyle;
    style->setParent(tabBar());
    tabBar()->setStyle(style);
}
