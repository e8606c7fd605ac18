/*
 * Presents a TDataTableSnapshot of the history as a flat Qt table. fill replaces the snapshot
 * inside a model reset, and data builds each cell's text on demand from the snapshot and from the
 * referenced history, which must outlive the model. Header texts are cached in m_headers and
 * rebuilt whenever the options or the language change.
 */
#include "monitor/DataTableModel.h"

#include <QGuiApplication>
#include <QPalette>

#include <limits>

TDataTableModel::TDataTableModel(const TTDataStation &Data, QObject *parent)
    : QAbstractTableModel(parent)
    , m_data(Data) {
    setHeaders();
}

void TDataTableModel::fill(const TDataTableOptions &options) {
    beginResetModel();
    m_table = TakeDataTableSnapshot(m_data, options);
    // Runs after the snapshot is replaced, since the headers depend on its options.
    setHeaders();
    endResetModel();
}

void TDataTableModel::retranslate() {
    setHeaders();
    emit headerDataChanged(Qt::Horizontal, 0, kDataTableColumns - 1);
    // The cells are made when drawn: the view only has to draw them again.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kDataTableColumns - 1),
                         {Qt::DisplayRole});
}

void TDataTableModel::setHeaders() {
    const auto headers = DataTableHeaders(m_table.Options);
    for (std::size_t c = 0; c < headers.size(); ++c)
        m_headers[c] = QString::fromStdString(headers[c]);
}

int TDataTableModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    // Capped at INT_MAX, the largest count that Qt's int rows can hold.
    return static_cast<int>(
        std::min<std::size_t>(m_table.InRange, std::numeric_limits<int>::max()));
}

int TDataTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kDataTableColumns;
}

QVariant TDataTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(DataTableCell(
            m_table, m_data, static_cast<std::size_t>(index.row()) + 1, index.column()));
    // The index column is fixed, drawn as the header is.
    if (role == Qt::BackgroundRole && index.column() == 0)
        return QGuiApplication::palette().button();
    return {};
}

QVariant TDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= kDataTableColumns)
        return {};
    return m_headers[static_cast<std::size_t>(section)];
}
