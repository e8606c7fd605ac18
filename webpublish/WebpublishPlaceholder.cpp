// Keeps the library non-empty until its classes land.
namespace brumacast_webpublish {
int placeholder() { return 0; }
} // namespace brumacast_webpublish
