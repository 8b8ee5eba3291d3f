// The ends that unwind a program from wherever it stands to its top: the
// caller's break, the run's last step, a termination from outside. None is a
// failure, so none is a std::exception: what catches failures lets them
// pass. Each program's top catches this one base, closes every file and puts
// the terminal back.
#ifndef VELLA_HOST_UNWIND_H_
#define VELLA_HOST_UNWIND_H_

namespace vella {

struct Unwind {};

}  // namespace vella

#endif  // VELLA_HOST_UNWIND_H_
