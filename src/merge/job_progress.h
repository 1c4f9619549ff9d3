#pragma once

#include <atomic>

namespace brenvik {

// What a running job is doing, as the progress window tells it.
enum class JobStage {
    unpacking,            // the archive is unpacked and its waybills read
    merging,              // the waybills go onto the sheets
    waiting_for_history,  // another run of the program holds the waybill history
    saving,               // the merged files and the history are written
};

// How far a job has got, filled by the job's thread and read by the window's. Each value is read whole,
// but the values are not read together: a reader may see a count one waybill behind the stage. The stores
// are relaxed, so reporting costs the job no more than a plain store per waybill.
class JobProgress {
public:
    // Waybills in the job; 0 while they are not known yet.
    int total() const { return total_.load(std::memory_order_relaxed); }
    // Waybills placed into the merged file so far.
    int done() const { return done_.load(std::memory_order_relaxed); }
    JobStage stage() const { return stage_.load(std::memory_order_relaxed); }

    void set_total(int total) { total_.store(total, std::memory_order_relaxed); }
    void set_done(int done) { done_.store(done, std::memory_order_relaxed); }
    void set_stage(JobStage stage) { stage_.store(stage, std::memory_order_relaxed); }

private:
    std::atomic<int> total_{0};
    std::atomic<int> done_{0};
    std::atomic<JobStage> stage_{JobStage::unpacking};
};

}  // namespace brenvik
