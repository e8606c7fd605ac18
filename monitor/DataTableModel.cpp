#include "monitor/DataTableModel.h"

#include <QGuiApplication>
#include <QPalette>

#include <limits>

TDataTableModel::TDataTableModel(QObject *parent)
    : QAbstractTableModel(parent) {
    fill({});
}

void TDataTableModel::fill(TDataTableSnapshot table) {
    beginResetModel();
    m_table = std::move(table);
    const auto headers = DataTableHeaders(m_table.Options);
    for (int c = 0; c < kDataTableColumns; ++c)
        m_headers[static_cast<std::size_t>(c)] =
            QString::fromStdString(headers[static_cast<std::size_t>(c)]);
    endResetModel();
}

int TDataTableModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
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
        return QString::fromStdString(
            DataTableCell(m_table, static_cast<std::size_t>(index.row()) + 1, index.column()));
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
