// fault_point.h: where each platform call that can fail asks the test builds' fault injector
// whether to fail now. In the programs' builds the question is a constant 0 and costs nothing.
#ifndef ZOLVANE_PLATFORM_FAULT_POINT_H
#define ZOLVANE_PLATFORM_FAULT_POINT_H

#ifdef ZOLVANE_FAULTS
// Counts one call; the armed error number when this is the call to fail, else 0.
int PlatFaultNext();
#else
inline int PlatFaultNext() { return 0; }
#endif

#endif
