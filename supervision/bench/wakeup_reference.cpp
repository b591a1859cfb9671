// wakeup_reference: a program that wakes as the launcher's supervision must and does nothing
// else: every 2000 ms a timer, then a 5 ms look (the pause event), each a wait that another
// thread could end early, as the launcher's waits must be (a post of the launch thread, the
// game setting the event). scripts/benchmark measures its CPU side by side with the
// launcher's, as the floor of the supervision figure on the machine at that moment. Runs
// until it is killed.
#include <chrono>
#include <condition_variable>
#include <mutex>

int main() {
  std::mutex mutex;
  std::condition_variable neverSignalled;
  std::unique_lock<std::mutex> lock(mutex);
  auto tick = std::chrono::steady_clock::now();
  for (;;) {
    tick += std::chrono::milliseconds(2000);
    while (neverSignalled.wait_until(lock, tick) != std::cv_status::timeout) {
    }
    const auto lookEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    while (neverSignalled.wait_until(lock, lookEnd) != std::cv_status::timeout) {
    }
  }
}
