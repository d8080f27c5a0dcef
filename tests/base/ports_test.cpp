// The port registry: installing, the plain answers, the wiring fault of a
// second implementation, the resident ports, the start-up line of the
// absent ports and the build's list of names.

#include "base/ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/file_tree.h"

namespace {

using Names = std::vector<std::string>;

// A port of the test, on the ids of two real ports (the registry knows
// nothing of the classes).
template <PortId Id>
class answer_port_t {
public:
    static constexpr PortId kPortId = Id;
    static answer_port_t& Plain() {
        static answer_port_t plain(0);
        return plain;
    }
    explicit answer_port_t(int answer) : answer(answer) {}
    virtual ~answer_port_t() = default;

    int answer;
};
using history_t = answer_port_t<PortId::kHistory>;
using camp_t = answer_port_t<PortId::kCamp>;

class Ports : public ::testing::Test {
protected:
    Ports() { ResetPortsForTesting(); }
    ~Ports() override { ResetPortsForTesting(); }

    // The program's names, in the order of PortId.
    static Names AllPorts() {
        Names names;
        for (int i = 0; i < static_cast<int>(PortId::kCount); ++i)
            names.emplace_back(PortName(static_cast<PortId>(i)));
        return names;
    }
    // The absent ports, leaving out the resident ones this test program's
    // libraries installed while it started.
    static Names Absent() {
        Names absent = AbsentPorts();
        std::erase_if(absent, [](const std::string& name) {
            return name == "key_input" || name == "sound_cache";
        });
        return absent;
    }
};

// The build's list (cmake/tavrin.cmake), which libraries name under PORTS.
Names BuildPortNames() {
    Names names;
    const std::string all = TAVRIN_PORT_NAMES;
    for (std::size_t at = 0; at <= all.size();) {
        const std::size_t comma = std::min(all.find(',', at), all.size());
        names.push_back(all.substr(at, comma - at));
        at = comma + 1;
    }
    return names;
}

TEST_F(Ports, TheProgramAndTheBuildNameTheSamePortsInOneOrder) {
    const Names program = AllPorts();
    EXPECT_EQ(BuildPortNames(), program);
    Names sorted = program;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name twice";
    EXPECT_EQ(PortName(PortId::kCount), "");
}

TEST_F(Ports, AnAbsentPortGivesItsPlainAnswerUntilOneIsInstalled) {
    EXPECT_EQ(FindPort<history_t>(), nullptr);
    EXPECT_EQ(GetPort<history_t>().answer, 0);
    history_t installed(7);
    InstallPort<history_t>(&installed);
    EXPECT_EQ(FindPort<history_t>(), &installed);
    EXPECT_EQ(GetPort<history_t>().answer, 7);
    EXPECT_EQ(GetPort<camp_t>().answer, 0) << "only the history was installed";
    InstallPort<history_t>(nullptr);
    EXPECT_EQ(GetPort<history_t>().answer, 0);
}

TEST_F(Ports, InstallingTheSamePortAgainIsNoFault) {
    history_t installed(1);
    InstallPort<history_t>(&installed);
    InstallPort<history_t>(&installed);
    EXPECT_EQ(FindPort<history_t>(), &installed);
}

TEST_F(Ports, ASecondImplementationOfOnePortIsAWiringFault) {
    history_t first(1);
    history_t second(2);
    InstallPort<history_t>(&first);
    EXPECT_DEBUG_DEATH(InstallPort<history_t>(&second), "the port \"history\" is installed twice");
}

TEST_F(Ports, AnInstallationLastsAsLongAsItsScope) {
    history_t installed(3);
    {
        const PortInstallation<history_t> scope(installed);
        EXPECT_EQ(GetPort<history_t>().answer, 3);
    }
    EXPECT_EQ(FindPort<history_t>(), nullptr);
    // A scope whose port was replaced meanwhile leaves the replacement.
    history_t later(4);
    {
        const PortInstallation<history_t> scope(installed);
        InstallPort<history_t>(nullptr);
        InstallPort<history_t>(&later);
    }
    EXPECT_EQ(FindPort<history_t>(), &later);
}

TEST_F(Ports, TheResetKeepsTheResidentPortsAndForgetsTheLoggedAbsences) {
    camp_t resident(5);
    const PortId id = camp_t::kPortId;
    InstallResidentPort<camp_t>(&resident);
    history_t installed(6);
    InstallPort<history_t>(&installed);
    EXPECT_TRUE(FirstAbsentUse(id));
    EXPECT_FALSE(FirstAbsentUse(id));
    ResetPortsForTesting();
    EXPECT_EQ(FindPort<camp_t>(), &resident);
    EXPECT_EQ(FindPort<history_t>(), nullptr);
    EXPECT_TRUE(FirstAbsentUse(id));
    // Taking a resident port out lasts until the next reset.
    InstallPort<camp_t>(nullptr);
    EXPECT_EQ(FindPort<camp_t>(), nullptr);
    ResetPortsForTesting();
    EXPECT_EQ(FindPort<camp_t>(), &resident);
    InstallResidentPort<camp_t>(nullptr);
}

TEST_F(Ports, BuiltPortsThatAreNotInstalledAreMissing) {
    history_t installed(1);
    InstallPort<history_t>(&installed);
    EXPECT_EQ(MissingPorts({}), Names{});
    EXPECT_EQ(MissingPorts({"history"}), Names{});
    EXPECT_EQ(MissingPorts({"history", "camp", "effects"}), (Names{"camp", "effects"}));
    // A name that is no port at all is reported too.
    EXPECT_EQ(MissingPorts({"histroy"}), Names{"histroy"});
}

TEST_F(Ports, StartUpLogsTheAbsentPortsInOneLineAndNothingWhenAllAreThere) {
    Names all = AllPorts();
    ASSERT_EQ(Absent(), (Names{all.begin() + 2, all.end()}));
    // Every port installed but two: the line names those two.
    std::vector<std::unique_ptr<char>> stand_ins;
    std::vector<PortId> installed;
    for (int i = 0; i < static_cast<int>(PortId::kCount); ++i) {
        const auto id = static_cast<PortId>(i);
        if (id == PortId::kVoice || id == PortId::kMenuShell || ports_detail::Installed(id))
            continue;
        stand_ins.push_back(std::make_unique<char>());
        ports_detail::Install(id, stand_ins.back().get(), false);
    }
    file_testing::LogLines log;
    LogAbsentPorts();
    EXPECT_EQ(log.Lines(), Names{"Ports absent: voice, menu_shell"});
    char voice = 0;
    char shell = 0;
    ports_detail::Install(PortId::kVoice, &voice, false);
    ports_detail::Install(PortId::kMenuShell, &shell, false);
    LogAbsentPorts();
    EXPECT_EQ(log.Lines().size(), 1u);
    ResetPortsForTesting();
}

}  // namespace
