// Keeps the library non-empty until its classes land.
namespace brumacast_graphs {
int placeholder() { return 0; }
} // namespace brumacast_graphs
