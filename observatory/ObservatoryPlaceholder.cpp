// Keeps the library non-empty until its classes land.
namespace brumacast_observatory {
int placeholder() { return 0; }
} // namespace brumacast_observatory
