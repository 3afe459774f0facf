#pragma once

// A list model over rows that carry their own id (`row.id`). A new list is laid over the
// rows shown instead of resetting them: rows that left are removed (one removal per run of
// neighbours), rows that stayed move into the new order (the longest run already in order
// stays put, each other row moves once), new rows arrive (neighbours in one insertion) and
// rows whose contents differ are announced as changed. Views keep their scroll position,
// current row and selection across every change of the list they show.

#include <QAbstractListModel>

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace varnek {

// The positions in `values` of a longest strictly increasing subsequence.
std::vector<int> longestIncreasingRun(const std::vector<int>& values);

template <typename Row>
class KeyedRowsModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    const Row& rowAt(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    QModelIndex indexOfId(qint64 id) const
    {
        const int row = _rowOf(id);
        return row < 0 ? QModelIndex() : index(row);
    }

protected:
    void layOver(std::vector<Row> next)
    {
        _removeRowsMissingFrom(next);
        _moveRowsIntoOrderOf(next);
        std::unordered_set<qint64> kept;
        for (const Row& row : m_rows)
            kept.insert(row.id);
        size_t at = 0;
        while (at < next.size()) {
            const int row = static_cast<int>(at);
            if (kept.contains(next[at].id)) {
                if (m_rows[at] != next[at]) {
                    m_rows[at] = std::move(next[at]);
                    Q_EMIT dataChanged(index(row), index(row));
                }
                ++at;
                continue;
            }
            size_t end = at + 1;
            while (end < next.size() && !kept.contains(next[end].id))
                ++end;
            beginInsertRows({}, row, static_cast<int>(end) - 1);
            m_rows.insert(m_rows.begin() + row, std::make_move_iterator(next.begin() + at),
                          std::make_move_iterator(next.begin() + end));
            endInsertRows();
            at = end;
        }
    }

    std::vector<Row> m_rows;

private:
    int _rowOf(qint64 id) const
    {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].id == id)
                return static_cast<int>(i);
        return -1;
    }

    void _removeRowsMissingFrom(const std::vector<Row>& next)
    {
        std::unordered_set<qint64> wanted;
        for (const Row& row : next)
            wanted.insert(row.id);
        for (int row = rowCount() - 1; row >= 0; --row) {
            if (wanted.contains(m_rows[static_cast<size_t>(row)].id))
                continue;
            const int last = row;
            while (row > 0 && !wanted.contains(m_rows[static_cast<size_t>(row - 1)].id))
                --row;
            beginRemoveRows({}, row, last);
            m_rows.erase(m_rows.begin() + row, m_rows.begin() + last + 1);
            endRemoveRows();
        }
    }

    void _moveRowsIntoOrderOf(const std::vector<Row>& next)
    {
        std::unordered_map<qint64, int> place;
        for (size_t i = 0; i < next.size(); ++i)
            place.emplace(next[i].id, static_cast<int>(i));
        std::vector<int> places;
        places.reserve(m_rows.size());
        for (const Row& row : m_rows)
            places.push_back(place.at(row.id));
        std::unordered_set<int> staying;
        for (const int row : longestIncreasingRun(places))
            staying.insert(places[static_cast<size_t>(row)]);
        std::optional<qint64> previous;
        for (size_t i = 0; i < next.size(); ++i) {
            const int from = _rowOf(next[i].id);
            if (from < 0)
                continue; // a new row
            if (!staying.contains(static_cast<int>(i))) {
                const int to = previous ? _rowOf(*previous) + 1 : 0;
                if (to != from && to != from + 1) {
                    beginMoveRows({}, from, from, {}, to);
                    Row moving = std::move(m_rows[static_cast<size_t>(from)]);
                    m_rows.erase(m_rows.begin() + from);
                    m_rows.insert(m_rows.begin() + (from < to ? to - 1 : to), std::move(moving));
                    endMoveRows();
                }
            }
            previous = next[i].id;
        }
    }
};

} // namespace varnek
