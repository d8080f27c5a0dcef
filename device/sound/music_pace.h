#pragma once

// The pace of the music thread (device/music_player.h): between two turns of
// its refill loop the thread waits 100 ms of real time, or, in a stepped
// pace, until someone grants it the next turn. A stepped pace lets a test
// mix a known number of frames, run exactly one turn and check the ring.
//
// A thread waits in `wait_turn` until its turn is due or its stop flag is
// set; whoever sets a stop flag calls `wake` so that the wait ends at once.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class music_pace {
public:
    static constexpr std::uint32_t turn_ms = 100;

    enum class kind_t { real_time, stepped };
    explicit music_pace(kind_t kind = kind_t::real_time) : kind_(kind) {}
    music_pace(const music_pace&) = delete;
    music_pace& operator=(const music_pace&) = delete;

    // The thread side. `enter` and `leave` bracket a thread's life.
    void enter();
    void leave();
    // Waits for the next turn, or until `stop` is set (and `wake` called).
    void wait_turn(const std::atomic<bool>& stop);
    // Ends every wait whose stop flag is set.
    void wake();

    // Stepped pace only, from another thread; each gives up after
    // `timeout_ms` and then returns false.
    // Waits until a thread waits for its turn.
    bool wait_idle(std::uint32_t timeout_ms = 5000);
    // Grants one turn to the waiting thread and waits until it has run the
    // turn and waits again, or has ended.
    bool step(std::uint32_t timeout_ms = 5000);

private:
    const kind_t kind_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int active_ = 0;   // threads between enter and leave
    int waiting_ = 0;  // threads inside wait_turn
    std::uint64_t granted_ = 0;
    std::uint64_t taken_ = 0;
};
