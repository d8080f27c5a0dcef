// "gametool field view --floor-seed 1,2,3,4 --stage test\test --shot":
// the generated floor's stage on the program folder's placeholder stage,
// rendered headless and compared with its golden (looked at before it was
// stored: the whole floor from the stage's camera direction, its rooms in
// the green floor tiles, the passages beige between the grey wall tops,
// the walls' shadows falling toward the far side). The tiles the tool
// prints are found again in the picture at their cells, and two runs give
// the same picture. The tool is run as a user runs it.

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/d3dx_math.h"
#include "screen/kit/shot_compare.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace field_view_shot {

int RunGametool(const std::string& arguments, const std::filesystem::path& output) {
    const std::string command = "SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=0 \"" TAVRIN_GAMETOOL
                                "\" " +
                                arguments + " >\"" + output.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

// What the tool printed: the floor's size, each cell's first tile and the
// camera.
struct view_t {
    int width = 0;
    int height = 0;
    std::vector<std::vector<std::string>> rows;  // rows[y][x - 1]
    D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 at{0.0f, 0.0f, 0.0f};
    float fov = 0.0f, aspect = 0.0f, near_z = 0.0f, far_z = 0.0f;
};

bool Parse(const std::string& text, view_t& view) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("stage ", 0) == 0) {
            const std::size_t open = line.find(" (");
            if (open != std::string::npos)
                std::sscanf(line.c_str() + open, " (%dx%d", &view.width, &view.height);
        } else if (line.rfind("y ", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            std::vector<std::string> row;
            for (std::string word; words >> word;)
                row.push_back(word.substr(0, word.find('/')));
            const int y = std::atoi(line.c_str() + 2);
            if (static_cast<int>(view.rows.size()) <= y)
                view.rows.resize(static_cast<std::size_t>(y) + 1);
            view.rows[static_cast<std::size_t>(y)] = row;
        } else if (line.rfind("camera: ", 0) == 0) {
            if (std::sscanf(line.c_str(),
                            "camera: eye %f %f %f, look-at %f %f %f, fov %f, aspect %f, near %f, "
                            "far %f",
                            &view.eye.x, &view.eye.y, &view.eye.z, &view.at.x, &view.at.y,
                            &view.at.z, &view.fov, &view.aspect, &view.near_z, &view.far_z) != 10)
                return false;
        }
    }
    return view.width > 0 && view.fov > 0.0f && !view.rows.empty();
}

// The middle of cell (x, y) at height `h`, where the stage places its tile.
D3DXVECTOR3 CellPoint(const view_t& view, int x, int y, float h) {
    return {(static_cast<float>(x) - static_cast<float>(view.width) / 2.0f) * 5.0f, h,
            (static_cast<float>(y) - (static_cast<float>(view.height) / 2.0f - 1.0f)) * -5.0f};
}

std::uint32_t PixelAt(const screen_kit::shot_t& shot, const view_t& view, const D3DXVECTOR3& p) {
    D3DXMATRIX view_matrix;
    D3DXMATRIX projection;
    D3DXMATRIX world;
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view_matrix, &view.eye, &view.at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, view.fov, view.aspect, view.near_z, view.far_z);
    D3DXMatrixIdentity(&world);
    const D3DVIEWPORT9 viewport{0, 0, shot.width, shot.height, 0.0f, 1.0f};
    D3DXVECTOR3 s;
    D3DXVec3Project(&s, &p, &viewport, &projection, &view_matrix, &world);
    return shot.at(static_cast<std::uint32_t>(s.x), static_cast<std::uint32_t>(s.y));
}

// The cell of tile `prefix` nearest the eye whose eight neighbours hold the
// same kind of tile (so that the cell's middle shows the tile itself, not
// a neighbouring wall's side or shadow edge).
bool NearestCell(const view_t& view, const std::string& prefix, int& cx, int& cy) {
    float best = std::numeric_limits<float>::max();
    bool found = false;
    const auto kind = [&](int x, int y) {
        if (y < 1 || y >= static_cast<int>(view.rows.size()) || x < 1 ||
            x > static_cast<int>(view.rows[static_cast<std::size_t>(y)].size()))
            return std::string();
        return view.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x - 1)];
    };
    for (int y = 1; y < static_cast<int>(view.rows.size()); ++y) {
        for (int x = 1; x <= static_cast<int>(view.rows[static_cast<std::size_t>(y)].size()); ++x) {
            bool alike = true;
            for (int dy = -1; dy <= 1 && alike; ++dy) {
                for (int dx = -1; dx <= 1 && alike; ++dx)
                    alike = kind(x + dx, y + dy).rfind(prefix, 0) == 0;
            }
            if (!alike)
                continue;
            const D3DXVECTOR3 way = CellPoint(view, x, y, 0.0f) - view.eye;
            const float distance = D3DXVec3Length(&way);
            if (distance < best) {
                best = distance;
                cx = x;
                cy = y;
                found = true;
            }
        }
    }
    return found;
}

TEST(FieldViewShot, TheGeneratedFloorIsRenderedAsItsLayoutSays) {
    testing_support::temp_dir dir;
    const std::string common =
        "field view --floor-seed 1,2,3,4 --stage \"test\\test\" --print "
        "--program-folder \"" TAVRIN_DATA "\" --shot ";
    const std::filesystem::path first = dir.path() / "floor.png";
    const std::filesystem::path second = dir.path() / "again.png";
    ASSERT_EQ(RunGametool(common + "\"" + first.string() + "\"", dir.path() / "first.txt"), 0)
        << Read(dir.path() / "first.txt");
    ASSERT_EQ(RunGametool(common + "\"" + second.string() + "\"", dir.path() / "second.txt"), 0)
        << Read(dir.path() / "second.txt");
    EXPECT_EQ(Read(first), Read(second)) << "two runs draw the same picture";

    view_t view;
    ASSERT_TRUE(Parse(Read(dir.path() / "first.txt"), view)) << Read(dir.path() / "first.txt");
    screen_kit::shot_t shot;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(first, shot, error)) << error;

    // A room's floor tile (green), a passage (beige) and a wall's top at
    // height 5 (grey), each where the layout puts it.
    int x = 0;
    int y = 0;
    ASSERT_TRUE(NearestCell(view, "05", x, y));
    const std::uint32_t room = PixelAt(shot, view, CellPoint(view, x, y, 0.0f));
    EXPECT_GT(Channel(room, 8), Channel(room, 16)) << std::hex << room << " room " << x << "," << y;
    EXPECT_GT(Channel(room, 8), Channel(room, 0)) << std::hex << room;
    ASSERT_TRUE(NearestCell(view, "14", x, y));
    const std::uint32_t wall = PixelAt(shot, view, CellPoint(view, x, y, 5.0f));
    EXPECT_NEAR(Channel(wall, 16), Channel(wall, 8), 12) << std::hex << wall << " wall";
    EXPECT_GT(Channel(wall, 8), Channel(room, 8)) << std::hex << wall << " wall tops are lighter";
    // Passages are one cell wide: the nearest "bg01" cell's middle.
    bool passage = false;
    float best = std::numeric_limits<float>::max();
    for (int py = 1; py < static_cast<int>(view.rows.size()); ++py) {
        const std::vector<std::string>& row = view.rows[static_cast<std::size_t>(py)];
        for (int px = 1; px <= static_cast<int>(row.size()); ++px) {
            if (row[static_cast<std::size_t>(px - 1)] != "bg01a")
                continue;
            const D3DXVECTOR3 way = CellPoint(view, px, py, 0.0f) - view.eye;
            if (D3DXVec3Length(&way) < best) {
                best = D3DXVec3Length(&way);
                x = px;
                y = py;
                passage = true;
            }
        }
    }
    ASSERT_TRUE(passage);
    const std::uint32_t path = PixelAt(shot, view, CellPoint(view, x, y, 0.0f));
    EXPECT_GT(Channel(path, 16), Channel(path, 0) + 16) << std::hex << path << " passage";

    screen_kit::shot_t golden;
    ASSERT_TRUE(screen_testing::load_shot(
        testing_support::test_source_dir() / "field/stage/fixtures/field_view_floor_1_2_3_4.png",
        golden, error))
        << error;
    const screen_testing::compare_result_t result =
        screen_testing::compare_shot(shot, golden, dir.path() / "compared.png");
    EXPECT_TRUE(result.pass) << result.message;
}

TEST(FieldViewShot, AShotThatCannotBeWrittenFails) {
    testing_support::temp_dir dir;
    EXPECT_EQ(
        RunGametool("field view --open 9x7 --stage \"test\\test\" --program-folder \"" TAVRIN_DATA
                    "\" --shot \"" +
                        (dir.path() / "no/such/folder/x.png").string() + "\"",
                    dir.path() / "log.txt"),
        1);
    EXPECT_NE(Read(dir.path() / "log.txt").find("gametool field view: "), std::string::npos)
        << Read(dir.path() / "log.txt");
}

}  // namespace field_view_shot
