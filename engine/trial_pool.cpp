/*
 * Runs the trials of the joined searches on a fixed set of worker threads and counts the cores
 * that workers and holding threads use. All of this sits under one mutex and one condition
 * variable. Each change bumps generation_, so that waiting workers look again. A thread that works
 * itself takes a core with a Hold, which workers leave to it first. LentCore hands a held core
 * back for one scope.
 */
#include "engine/trial_pool.h"

#include <algorithm>

namespace engine {
namespace {

// The hold of the calling thread, innermost first through each hold's outer_.
thread_local TrialPool::Hold* current_hold = nullptr;

}  // namespace

// There is at least one worker even for 0 or negative cores; each runs Work until the destructor.
TrialPool::TrialPool(int32_t cores) : cores_(std::max<int32_t>(cores, 1)) {
    workers_.reserve(static_cast<size_t>(cores_));
    for (int32_t i = 0; i < cores_; ++i) workers_.emplace_back([this] { Work(); });
}

TrialPool::~TrialPool() {
    {
        std::lock_guard lock(mutex_);
        // closing_ is set under the lock, so no worker can miss it between its check and its wait.
        // join then waits for the running trials to return.
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void TrialPool::Join(PooledSearch& search) {
    {
        std::lock_guard lock(mutex_);
        members_.push_back(Member{&search});
        ++generation_;
    }
    changed_.notify_all();
}

void TrialPool::Leave(PooledSearch& search) {
    std::unique_lock lock(mutex_);
    const auto at = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.search == &search; });
    if (at == members_.end()) return;
    // A trial taken from this search may still be running; erasing the member first would leave
    // its worker decrementing a gone entry.
    changed_.wait(lock, [&] { return at->running == 0; });
    members_.erase(at);
}

void TrialPool::Wake() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
    }
    changed_.notify_all();
}

void TrialPool::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closing_) return;
        const uint64_t seen = generation_;
        // A thread waiting for a core of its own gets the next one free.
        if (busy_ + waiting_holds_ < cores_) {
            Member* member = nullptr;
            std::function<void()> trial;
            // The first pass takes only trials that someone waits for; the second takes any.
            for (const bool awaited_only : {true, false}) {
                for (Member& m : members_) {
                    trial = m.search->TakeTrial(awaited_only);
                    if (trial) {
                        member = &m;
                        break;
                    }
                }
                if (trial) break;
            }
            if (trial) {
                ++busy_;
                ++member->running;
                lock.unlock();
                trial();
                // The trial is dropped before relocking, so whatever it captured is destroyed
                // outside the lock.
                trial = nullptr;
                lock.lock();
                --busy_;
                --member->running;
                ++generation_;
                changed_.notify_all();
                continue;
            }
        }
        changed_.wait(lock, [&] { return closing_ || generation_ != seen; });
    }
}

void TrialPool::Acquire() {
    std::unique_lock lock(mutex_);
    ++waiting_holds_;
    changed_.wait(lock, [&] { return busy_ < cores_; });
    --waiting_holds_;
    ++busy_;
}

bool TrialPool::TakeFreeCore() {
    std::lock_guard lock(mutex_);
    // Unlike Acquire this never waits, and it counts cores promised to waiting holds as taken.
    if (busy_ + waiting_holds_ >= cores_) return false;
    ++busy_;
    return true;
}

void TrialPool::Release() {
    {
        std::lock_guard lock(mutex_);
        --busy_;
        ++generation_;
    }
    changed_.notify_all();
}

TrialPool::Hold::Hold(TrialPool* pool) : pool_(pool), outer_(current_hold) {
    if (pool_ == nullptr) return;
    pool_->Acquire();
    current_hold = this;
}

TrialPool::Hold::~Hold() {
    if (pool_ == nullptr) return;
    current_hold = outer_;
    pool_->Release();
}

TrialPool::LentCore::LentCore(TrialPool* pool) {
    if (pool == nullptr) return;
    // Only a hold on this same pool, anywhere in the thread's chain, lends a core; otherwise pool_
    // stays null and the destructor acquires nothing.
    for (const Hold* hold = current_hold; hold != nullptr; hold = hold->outer_) {
        if (hold->pool_ == pool) {
            pool_ = pool;
            pool_->Release();
            return;
        }
    }
}

TrialPool::LentCore::~LentCore() {
    if (pool_ != nullptr) pool_->Acquire();
}

}  // namespace engine
