/*
 * Gives tests places to ask for by name without loading a model. A lookup in the holder copies the
 * point out of its map into a new locater, which then answers from its own members and no longer
 * depends on the holder or the owner. Everything else about the holder is inherited from the
 * recording fixture.
 */
#pragma once

// Named points for puppet tests: a locater standing still at a point, and a
// recording holder whose named points are such locaters.

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/math/d3dx_math.h"
#include "puppet/common/locater.h"
#include "puppet_fixture.h"

namespace puppet_testing {

using tavrin::puppet::locater_t;

// A point standing still at `at`.
class FixedLocater final : public locater_t {
public:
    explicit FixedLocater(const D3DXVECTOR3& at) : at_(at) {
        // Built once: nothing changes at_ afterwards, so the matrix, position() and translation()
        // stay in agreement.
        D3DXMatrixTranslation(&matrix_, at.x, at.y, at.z);
    }
    // The getters hand out pointers to members, valid only while this locater lives.
    const D3DXMATRIX* world_matrix() override { return &matrix_; }
    const D3DXVECTOR3* position() override { return &at_; }
    const D3DXVECTOR3* direction() override { return &forward_; }
    const D3DXVECTOR3* scale() override { return &unit_; }
    const D3DXQUATERNION* rotation() override { return &rotation_; }
    const D3DXVECTOR3* translation() override { return &at_; }
    bool decompose(D3DXVECTOR3& s, D3DXQUATERNION& r, D3DXVECTOR3& t) override {
        s = unit_;
        r = rotation_;
        t = at_;
        return true;
    }
    std::unique_ptr<locater_t> copy() override { return std::make_unique<FixedLocater>(at_); }

private:
    D3DXVECTOR3 at_;
    D3DXMATRIX matrix_;
    D3DXVECTOR3 forward_{0.0f, 0.0f, -1.0f};
    D3DXVECTOR3 unit_{1.0f, 1.0f, 1.0f};
    D3DXQUATERNION rotation_{0.0f, 0.0f, 0.0f, 1.0f};
};

// A recording holder with named points.
class PointHolder final : public RecordingHolder {
public:
    PointHolder(std::shared_ptr<lines_t> log, std::map<std::string, double> lengths,
                std::map<std::string, D3DXVECTOR3> points)
        : RecordingHolder(std::move(log), std::move(lengths), 60, true),
          points_(std::move(points)) {}
    std::unique_ptr<locater_t> locater(const std::shared_ptr<const void>& owner,
                                       const tavrin::basic_string_t<char>& name) override {
        // A null owner fails the test but does not stop it; the lookup still runs, and the owner
        // is not kept.
        EXPECT_TRUE(owner != nullptr);
        const auto found = points_.find(std::string(name.view()));
        if (found == points_.end())
            return {};
        return std::make_unique<FixedLocater>(found->second);
    }
    std::unique_ptr<holder_t> clone() override {
        // The clone gets a fresh log, so its plays do not mix with the source's, and one length,
        // STAND at 1.0. Only the points carry over.
        return std::make_unique<PointHolder>(
            std::make_shared<lines_t>(), std::map<std::string, double>{{"STAND", 1.0}}, points_);
    }

private:
    std::map<std::string, D3DXVECTOR3> points_;
};

}  // namespace puppet_testing
