// Keeps the library non-empty until its classes land.
namespace brumacast_dialogs {
int placeholder() { return 0; }
} // namespace brumacast_dialogs
