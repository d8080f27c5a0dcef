// The unit and skill tables of the committed program folder
// tests/gamedata/fixtures, which the developer tool's "table" tests read,
// hold exactly what the table writer makes of the records below. To make
// them again after a deliberate change:
//   GAMEDATA_WRITE_FIXTURES=1 ctest -R gamedata_records_fixture

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata_test_util.h"
#include "support/source_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"

namespace {

using bytes_t = std::vector<std::uint8_t>;

// Ids in file order, each record's order field holding 99 (the load
// numbers it again).
template <class Record>
bytes_t table_file(const std::vector<std::int32_t>& ids) {
    std::vector<Record> records(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        records[i].set_i32_at(0, ids[i]);
        records[i].set_i32_at(Record::order_offset, 99);
    }
    return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                         std::span<const Record>(records));
}

}  // namespace

TEST(GameDataRecordsFixture, CommittedUnitTableIsWhatTheWriterWrites) {
    gamedata_test::check_committed_fixture("btUnit",
                                           table_file<tavrin::info::unitinf_t>({30, 10, 20}));
}

TEST(GameDataRecordsFixture, CommittedSkillTableIsWhatTheWriterWrites) {
    gamedata_test::check_committed_fixture("btSkill",
                                           table_file<tavrin::info::skillinf_t>({7, -7, 7}));
}
