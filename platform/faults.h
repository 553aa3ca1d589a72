// faults.h: the fault injector of the test builds: fails the Nth platform call, or the Nth
// allocation, once, so that a test can fail every one of a conversion or a run in turn. Only test
// programs link it.
#ifndef ZOLVANE_PLATFORM_FAULTS_H
#define ZOLVANE_PLATFORM_FAULTS_H

// Counted are the calls that can fail; the ones that cannot (the void calls, the clock, the
// command line, PlatLastError, PlatSameState, PlatNameFits) are not. A call counts once, whatever
// the layer calls inside it.

// Starts counting the platform calls that can fail, from 0, on every thread. The call numbered
// call (1 for the next one) fails once with error, handed back as the failing function reports
// its failures: returned, in errno, in its error argument, or as its answer for "cannot tell".
// The number is passed on unchanged, in the numbering of the function that fails (errno values
// for files, Win32 codes for directory creation): 5, EIO and ERROR_ACCESS_DENIED, is a plain
// failure in both. error must not be 0. call 0 only counts.
void PlatFaultArm(long call, int error);
// Starts counting as PlatFaultArm does, and fails the call numbered call and every call after it
// with error, until disarmed: a device that stays broken. call must be 1 or more.
void PlatFaultArmPersistent(long call, int error);
// The exit status of a process ended by PlatFaultArmEnd.
constexpr int kPlatFaultEndStatus = 86;
// Starts counting as PlatFaultArm does, and at the call numbered call ends the process at once,
// before that call does anything, as a kill would: no stream is flushed and nothing registered to
// run at exit runs. call must be 1 or more.
void PlatFaultArmEnd(long call);
// The calls counted since the last arming.
long PlatFaultCallCount();
// True once the armed call has failed (persistently armed: once any call has).
bool PlatFaultFired();
// Stops counting and failing.
void PlatFaultDisarm();

// The same for the memory the program asks for (every operator new): the allocation numbered
// allocation (1 for the next one) throws std::bad_alloc once. Counted are the allocations of
// every thread but the one that arms, which stands for the window and the test itself; 0 only
// counts.
void PlatAllocFaultArm(long allocation);
long PlatAllocFaultCount();
bool PlatAllocFaultFired();
void PlatAllocFaultDisarm();
// While one is held on a thread, the thread's allocations are neither counted nor failed: for the
// test doubles of calls that ask nothing of the program's memory (a window's PostMessageA).
struct PlatAllocFaultHold {
  PlatAllocFaultHold();
  ~PlatAllocFaultHold();
  PlatAllocFaultHold(const PlatAllocFaultHold&) = delete;
  PlatAllocFaultHold& operator=(const PlatAllocFaultHold&) = delete;
};

#endif
