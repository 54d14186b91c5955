#pragma once
// The cores of a run, shared by the searches of every image in flight. A fixed set of workers,
// one a core, runs the trials of all the searches that have joined, never more at once than the
// pool has cores: first the trials a count-down waits on (the oldest search first), then its
// look-ahead. A thread that does other work of the run (decoding, writing) holds a core while
// it does, and lends it to the workers while its search waits on trials.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// What a pool's workers take their trials from: a search in progress.
class PooledSearch {
public:
    virtual ~PooledSearch() = default;
    // Reserves one trial to run and returns it, or an empty function when there is none
    // (`awaited_only`: only a trial the count-down waits on). Called with the pool's lock held,
    // so it must never call into the pool.
    virtual std::function<void()> TakeTrial(bool awaited_only) = 0;
};

class TrialPool {
public:
    // Held to at least 1.
    explicit TrialPool(int32_t cores);
    // Joins the workers; every search must have left.
    ~TrialPool();
    TrialPool(const TrialPool&) = delete;
    TrialPool& operator=(const TrialPool&) = delete;

    int32_t Cores() const { return cores_; }

    // A search offers its trials until it leaves; Leave waits for the trials of it still running.
    void Join(PooledSearch& search);
    void Leave(PooledSearch& search);
    // Something a search offers has changed (a trial is awaited, a result came in).
    void Wake();

    // A core taken only when one is free at once (true), for work beside the caller's own;
    // given back with GiveBackCore.
    bool TakeFreeCore();
    void GiveBackCore() { Release(); }

    class LentCore;
    // A core for this thread's own work, kept until it is destroyed. Its search lends it back
    // while it waits (LentCore).
    class Hold {
    public:
        explicit Hold(TrialPool* pool);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        friend class LentCore;
        TrialPool* pool_;
        Hold* outer_;
    };
    // While it lives, the core this thread holds in `pool` (if any) serves the workers.
    class LentCore {
    public:
        explicit LentCore(TrialPool* pool);
        ~LentCore();
        LentCore(const LentCore&) = delete;
        LentCore& operator=(const LentCore&) = delete;

    private:
        TrialPool* pool_ = nullptr;  // set when a core was lent
    };

private:
    struct Member {
        PooledSearch* search;
        int32_t running = 0;  // its trials on the workers now
    };
    void Work();
    void Acquire();
    void Release();

    const int32_t cores_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Member> members_;  // in the order they joined
    int32_t busy_ = 0;           // cores in use: trials running, and holds
    int32_t waiting_holds_ = 0;  // threads waiting for a core of their own, served before new trials
    uint64_t generation_ = 0;    // counts Wake calls, so that a worker sees what came while it looked
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace engine
