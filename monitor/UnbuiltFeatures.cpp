#include "monitor/UnbuiltFeatures.h"

#include <QAction>
#include <QMainWindow>
#include <QTabWidget>

namespace {

// Whoever builds one of these features takes its entries out of this list.
constexpr const char *kNotBuiltYet[] = {
    "ExporterCSV1",  // CSV export
    "TabSheetDatas", // data table
    "TabSheetStats", // statistics
};

} // namespace

std::span<const char *const> UnbuiltFeatureEntries() {
    return kNotBuiltYet;
}

void GreyOutUnbuiltFeatures(QMainWindow &window) {
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    for (const char *name : kNotBuiltYet) {
        const QString objectName = QString::fromLatin1(name);
        if (auto *action = window.findChild<QAction *>(objectName))
            action->setEnabled(false);
        else if (auto *page = window.findChild<QWidget *>(objectName); page && pages)
            pages->setTabEnabled(pages->indexOf(page), false);
    }
}
