#include "signal_check.h"

namespace py = pybind11;

namespace tessarion::python {

namespace {

// Ctrl-C ends a batch of short searches well within a tenth of a second.
constexpr std::chrono::milliseconds kSlice{20};

}  // namespace

void SignalCheck::Check() {
  if (raised_) return;
  py::gil_scoped_acquire gil;
  if (PyErr_CheckSignals() == 0) return;
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  type_ = py::reinterpret_steal<py::object>(type);
  value_ = py::reinterpret_steal<py::object>(value);
  traceback_ = py::reinterpret_steal<py::object>(traceback);
  raised_ = true;
  abort_ = true;
}

void SignalCheck::CheckNowAndThen() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  next_ = now + kSlice;
  Check();
}

void SignalCheck::Rethrow() {
  if (!raised_) return;
  raised_ = false;
  PyErr_Restore(type_.release().ptr(), value_.release().ptr(), traceback_.release().ptr());
  throw py::error_already_set();
}

void SearchEvents::IterationFinished(int bound, std::uint64_t nodes) {
  if (iterations_) iterations_->emplace_back(bound, nodes - before_);
  before_ = nodes;
}

}  // namespace tessarion::python
