#pragma once

#include "util/record_fields.h"
#include "workspace/database.h"

#include <string>
#include <tuple>

namespace lumacrest {

// Reads the columns of one result row from left to right, counting them itself, so a reader
// never names a column by number.
class RowCursor {
public:
    explicit RowCursor(const db::Statement& row) : m_row(row) {}

    template <typename T, typename Codec = DefaultCodec<T>>
    Result<T> next() {
        return Codec::from_column(m_row, m_column++);
    }

    // Every stored field of the record, in table order.
    template <DescribedRecord Record>
    Result<Record> next_record() {
        Record record;
        Result<void> read;
        std::apply([&](const auto&... f) { (read_field(record, f, read), ...); }, RecordFields<Record>::fields);
        if (!read) return fail(std::move(read).error());
        return record;
    }

private:
    template <typename Record, typename F>
    void read_field(Record& record, const F& f, Result<void>& read) {
        if (f.column.empty() || !read) return;
        auto value = F::CodecType::from_column(m_row, m_column++);
        if (!value)
            read = fail(std::move(value).error());
        else
            record.*f.member = std::move(*value);
    }

    const db::Statement& m_row;
    int m_column = 0;
};

// The stored columns of a record as a SELECT list, in the order RowCursor reads them.
template <DescribedRecord Record>
const std::string& select_columns() {
    static const std::string list = std::apply(
        [](const auto&... f) {
            std::string joined;
            ((f.column.empty() ? void() : void((joined.empty() ? joined : joined += ", ") += f.column)), ...);
            return joined;
        },
        RecordFields<Record>::fields);
    return list;
}

}  // namespace lumacrest
