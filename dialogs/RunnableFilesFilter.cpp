#include "dialogs/RunnableFilesFilter.h"

#include <QFileSystemModel>
#include <QMessageBox>

bool IsRunnableProgram(const QFileInfo &file) {
    return file.isFile() && file.isExecutable();
}

RunnableFilesFilter::RunnableFilesFilter(QObject *parent)
    : QSortFilterProxyModel(parent) {}

bool RunnableFilesFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (files == nullptr)
        return true;
    const QModelIndex index = files->index(sourceRow, 0, sourceParent);
    if (files->isDir(index))
        return true; // the way to a program
    return IsRunnableProgram(files->fileInfo(index));
}

ProgramChooser::ProgramChooser(QWidget *parent, const QString &folder, const QString &filter)
    : QFileDialog(parent, QString(), folder, filter) {
    setFileMode(QFileDialog::ExistingFile);
    // Qt's own chooser: a desktop's chooser would ignore the filter on executables.
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new RunnableFilesFilter(this));
}

void ProgramChooser::accept() {
    // A folder typed is opened, a name that does not exist refused, by Qt's own chooser.
    const QStringList files = selectedFiles();
    if (files.size() == 1) {
        const QFileInfo file(files.constFirst());
        if (file.isFile() && !IsRunnableProgram(file)) {
            QMessageBox::warning(this, QStringLiteral("Brumacast"),
                                 tr("%1\nCe fichier n'est pas un programme que vous pouvez "
                                    "exécuter.")
                                     .arg(file.absoluteFilePath()));
            return;
        }
    }
    QFileDialog::accept();
}
