#pragma once
// Sharing through the host: a post (message, network, image) handed to the host activity, the
// folder the desktop host writes posts into, and the messages the host sends back to the game.
//
// The host answers every post with a message to the game ("OnShareManagerResult", "0" for
// success or a failure code), delivered at the start of the next frame to the receivers of that
// method, as a phone host's message to a scene object arrives between frames.
#include <functional>
#include <string>
#include <vector>

namespace tl {

struct HostShare {
  enum class Kind { Twitter, Facebook, Chooser };
  Kind kind = Kind::Twitter;
  std::string message;
  std::string imagePath;
  std::string NetworkName() const;  // "Twitter", "Facebook", "Chooser"
  std::string ToString() const;     // "Twitter post of /data/ScreenShot.png: \"Stage 3!\""
};

// Failure codes of a share answer ("0" is success).
struct HostShareAnswer {
  static constexpr const char* kSuccess = "0";
  static constexpr const char* kImageMissing = "1";
  static constexpr const char* kNotWritable = "2";
  static constexpr const char* kOutsideDataDirectory = "3";
};

// Writes a post into a new folder "Shares/<UTC time>[-n]" of the private data directory:
// "post.json" ({"network":…,"message":…,"image":"image.png"}) and a copy of the image as
// "image.png". The folder's name never comes from the message or the image's name, and the
// image must lie inside the data directory. Returns the answer code; the folder made (or "") in
// `folder`. Nothing half-written stays behind on failure.
class HostShareFolder {
 public:
  static std::string Write(const HostShare& share, std::string* folder = nullptr);
  // Whether `path` (links resolved as far as they exist) lies strictly inside the data directory.
  static bool IsInsideDataDirectory(const std::string& path);
};

struct HostMessage {
  std::string target;  // the scene object it is addressed to
  std::string method;
  std::string value;
};

class HostMessages {
 public:
  using Receiver = std::function<void(const HostMessage&)>;
  // Queues a message for the start of the next frame.
  static void Post(HostMessage message);
  // Receivers of a method; a message nobody receives is logged as a warning.
  static int AddReceiver(const std::string& method, Receiver receiver);
  static void RemoveReceiver(int id);
  // Hands the queued messages to their receivers now (the frame start does this).
  static void Deliver();
  static std::size_t pending();
};

}  // namespace tl
