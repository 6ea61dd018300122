// SPDX-License-Identifier: MIT
#include "GridModel.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether a value's text may be longer than length characters: a text, or bytes (as many at least
// as their text has characters); a number's is short.
bool longerThan(const QVariant &value, qsizetype length)
{
    // A QString is measured in UTF-16 units and a QByteArray in bytes. Any other type, null
    // included, never counts as longer.
    if (value.typeId() == QMetaType::QString)
        return value.toString().size() > length;
    return value.typeId() == QMetaType::QByteArray && value.toByteArray().size() > length;
}

} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent), m_link(new DataLink(this)) {}

void GridModel::setDataSource(DataSource *source)
{
    // Each connection uses this model as its context object, so Qt drops the connections when the
    // model is destroyed.
    m_link->setDataSource(source, [this, source] {
        connect(source, &DataSource::dataSetChanged, this, &GridModel::reset);
        connect(source, &DataSource::rowsReset, this, &GridModel::reset);
        connect(source, &DataSource::stateChanged, this, [this] {
            // A state change only changes the current row's mark, so only that row's header
            // section is told to repaint.
            if (m_current >= 0)
                emit headerDataChanged(Qt::Vertical, m_current, m_current);
        });
        connect(source, &DataSource::currentRowChanged, this, [this](int row) {
            const int previous = m_current;
            m_current = row;
            // Both the old and the new section are refreshed. Each is checked against the row
            // count cached at the last reset, so -1 or a row past the end emits nothing.
            if (previous >= 0 && previous < m_rows)
                emit headerDataChanged(Qt::Vertical, previous, previous);
            if (row >= 0 && row < m_rows)
                emit headerDataChanged(Qt::Vertical, row, row);
        });
        connect(source, &DataSource::recordChanged, this, [this](int field) {
            if (m_current < 0 || m_current >= m_rows || m_columns == 0)
                return;
            // A negative field means the whole record. With 5 columns, -1 marks columns 0 to 4,
            // and 2 marks only column 2.
            const int left = field < 0 ? 0 : field;
            const int right = field < 0 ? m_columns - 1 : field;
            emit dataChanged(index(m_current, left), index(m_current, right));
        });
    });
    // Reading the counts again after the link changes leaves the model empty when there is no
    // source or the table is inactive.
    reset();
}

void GridModel::reset()
{
    beginResetModel();
    const Table *table = m_link->dataSet();
    const bool active = table && table->isActive();
    m_rows = active ? table->rowCount() : 0;
    m_columns = active ? int(table->fields().size()) : 0;
    // The counts are cached between beginResetModel and endResetModel, and rowCount and
    // columnCount answer from this cache until the next reset.
    m_current = active ? table->currentRow() : -1;
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    const Table *table = m_link->dataSet();
    // The bounds are checked against the cached counts, not the table, so a view that asks before
    // the next reset never reads past them.
    if (!table || !index.isValid() || index.row() >= m_rows || index.column() >= m_columns)
        return {};
    const Field &field = table->fields().at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QVariant value = table->valueAt(index.row(), index.column());
        if (field.isMemo())
            return (value.isNull() || value.toString().isEmpty()) ? u"(Memo)"_s : u"(MEMO)"_s;
        const QString text = fieldText(field, value);
        // Only the displayed text is cut. A 1500-character text shows 999 characters plus "…",
        // which is 1000. EditRole still returns the full text for the editor.
        if (role == Qt::DisplayRole && text.size() > CellCapacity)
            return text.left(CellCapacity - 1) + u'…';
        return text;
    }
    case Qt::TextAlignmentRole:
        if (field.kind == FieldKind::Integer || field.kind == FieldKind::Float)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const Table *table = m_link->dataSet();
    // A closed table gives no titles and no indicator.
    if (!table || !table->isActive())
        return {};
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_columns)
            return table->fields().at(section).name;
        return {};
    }
    // The vertical header answers only these roles, so it shows no row numbers.
    if (role == IndicatorRole)
        return int(indicator(section));
    if (role == Qt::AccessibleTextRole) {
        // The indicator's words, in the grid's own language as its other texts.
        switch (indicator(section)) {
        case BrowseIndicator:
            return u"Current record"_s;
        case EditIndicator:
            return u"Current record, editing"_s;
        case InsertIndicator:
            return u"Current record, inserting"_s;
        case NoIndicator:
            break;
        }
    }
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    const Table *table = m_link->dataSet();
    if (!table || !index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Field &field = table->fields().at(index.column());
    // A cell is editable only when the table can be modified, the field is not Memo or Blob, and
    // the value fits EditCapacity. A 40000-character string stays read-only.
    if (table->canModify() && field.kind != FieldKind::Memo && field.kind != FieldKind::Blob
        && !longerThan(table->valueAt(index.row(), index.column()), EditCapacity))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Table *table = m_link->dataSet();
    // The flags are checked again, so a call made outside a view cannot write into a cell the view
    // would not open.
    if (!table || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // A cell edits the current record: the view moves the table to the row first.
    if (index.row() != table->currentRow())
        table->moveTo(index.row());
    // Moving the table can settle a pending record and renumber rows. If the table did not land on
    // this row, nothing is written.
    if (index.row() != table->currentRow())
        return false;
    const Field &field = table->fields().at(index.column());
    const QString text = value.toString();
    // If the typed text matches the stored value's text and the record is not already being
    // edited, the call succeeds without putting the record into editing.
    if (fieldText(field, table->value(index.column())) == text && !table->isEditing())
        return true; // nothing typed over: do not open the record
    // Editing starts through the data source, and the call fails if the source does not enter
    // editing.
    if (!dataSource()->edit())
        return false;
    table->setText(index.column(), text);
    return true;
}

GridModel::Indicator GridModel::indicator(int row) const
{
    const Table *table = m_link->dataSet();
    // The mark follows the table's own current row, not the row cached in m_current.
    if (!table || !table->isActive() || row != table->currentRow())
        return NoIndicator;
    switch (table->state()) {
    case DatasetState::Edit:
        return EditIndicator;
    case DatasetState::Insert:
        return InsertIndicator;
    // Any state other than Edit or Insert, Browse included, shows the arrow.
    default:
        return BrowseIndicator;
    }
}

int GridModel::maxLength(int column) const
{
    const Table *table = m_link->dataSet();
    // A missing table or a column out of range gives 0, the value for no limit.
    if (!table || column < 0 || column >= m_columns)
        return 0;
    return table->fields().at(column).maxLength;
}
