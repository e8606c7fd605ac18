// Keeps the monitor library non-empty until its window classes land.
namespace brumacast_monitor {
int placeholder() {
    return 0;
}
} // namespace brumacast_monitor
