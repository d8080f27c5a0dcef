// gametool picture: pictures for the game's data drawn from a readable
// description (tools/content/picture_draw.h), on the processor.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "platform/png_writer.h"
#include "tools/content/picture_draw.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Turns a JSON description into a PNG file in three stages: the source is read whole, drawn into a
// picture in memory, and the pixels are written out. A failing stage prints its reason and ends
// the run with status 1, while a wrong number of arguments gives 2. The registrar at the end makes
// the handler known as the `draw` verb.
int picture_draw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "gametool picture draw: needs SRC and OUT.png\n";
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        err << "gametool picture draw: cannot read \"" << args[0] << "\": " << errno_words(errno)
            << "\n";
        return 1;
    }
    std::ostringstream text;
    // An empty SRC sets the failbit of `text` and leaves its string empty; that is not checked
    // here, so draw_picture receives the empty text.
    text << in.rdbuf();
    content::picture_t picture;
    std::string why;
    if (!content::draw_picture(text.str(), picture, why)) {
        err << "gametool picture draw: " << args[0] << ": " << why << "\n";
        return 1;
    }
    // Reached after the drawing has succeeded, so a faulty SRC leaves an existing OUT.png as it
    // was.
    if (!platform::write_png(args[1], picture.width, picture.height, picture.argb, true, &why)) {
        err << "gametool picture draw: " << args[1] << ": " << why << "\n";
        return 1;
    }
    out << "wrote " << args[1] << " (" << picture.width << "x" << picture.height << ")\n";
    return 0;
}

const topic_registrar picture_registrar(topic_t{
    "picture",
    "Pictures drawn from readable descriptions.",
    {{"draw", "SRC OUT.png",
      "Draws the picture described by SRC (JSON: \"size\" [width, height] and \"draw\", a list "
      "of steps: \"fill\", \"rect\" with \"color\" or a \"top\"/\"bottom\" gradient, \"radius\" "
      "and \"border\", \"polygon\", \"text\" in \"rect\" or \"at\"; colours \"#RRGGBB\" or "
      "\"#AARRGGBB\", \"alpha\" on any step) and writes it to OUT.png with its alpha.",
      picture_draw}},
});

}  // namespace
}  // namespace gametool
