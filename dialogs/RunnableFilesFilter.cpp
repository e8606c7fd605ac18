#include "dialogs/RunnableFilesFilter.h"

#include <QFileSystemModel>

RunnableFilesFilter::RunnableFilesFilter(QObject *parent)
    : QSortFilterProxyModel(parent) {}

bool RunnableFilesFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (files == nullptr)
        return true;
    const QModelIndex index = files->index(sourceRow, 0, sourceParent);
    if (files->isDir(index))
        return true; // the way to a program
    // Run for the user who runs the monitor, root included (any execute bit).
    const QFileInfo info = files->fileInfo(index);
    return info.isFile() && info.isExecutable();
}
