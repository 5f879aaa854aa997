#pragma once
// Record files written for the record-view tests.
#include <vector>

#include "monitor/records/records.h"
#include "tests/records/records_fixture.h"

namespace zuvtest {

// A connection record from day, start hour and minute, and duration in minutes.
inline zuv::ConnectionRecord Call(const std::string& name, int y, int mo, int d, int h, int mi, int minutes,
                                  int impulses = 1, double cost = 1.5) {
    const zuv::TDateTime start = zuv::EncodeDateTime(y, mo, d, h, mi, 0);
    const zuv::TDateTime duration = minutes / 1440.0;
    return {name, start, start + duration, duration, impulses, cost};
}

template <class Record>
std::string RecordBytes(const std::vector<Record>& records) {
    zuvtest::TempDir tmp;
    const std::string path = (tmp / "r.dat").string();
    {
        zuv::TValueWriter out(path, zuv::TValueWriter::Mode::Rewrite);
        for (const auto& r : records) zuv::WriteRecord(out, r);
        out.Commit();
    }
    return zuvtest::ReadFile(path);
}

}  // namespace zuvtest
