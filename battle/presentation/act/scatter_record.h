#pragma once

// The scatter record of an act: what the act scatters over the floor,
// presented by the scatter sequence after the act. An act owns at most one,
// through a unique pointer; the sequence that presents it brings its
// contents.

namespace tavrin::battle::act {

class scatter_t {
public:
    virtual ~scatter_t() = default;
};

}  // namespace tavrin::battle::act
