#include "platform/pulse/pulse_source.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/audio/sample_ring.h"
#include "platform/audio/spectrum.h"

using Clock = std::chrono::steady_clock;

constexpr pa_usec_t kServerWaitUs = 5 * PA_USEC_PER_SEC;  // The longest start-up waits for the server
constexpr pa_usec_t kWatchPeriodUs = 500 * PA_USEC_PER_MSEC;  // How often the output's latency is asked and a lost input retried
constexpr int kRingCapacity = 1 << 17;  // Mono samples held: about 3 s, more than any latency allowed for
constexpr uint32_t kFragmentBytes = kListenRate / 100 * kListenChannels * sizeof(float);  // 10 ms per delivery
constexpr double kDeliveryMarginSeconds = 0.005;  // Allowed beyond one delivery's length before samples count as missing
constexpr double kLongestHoldSeconds = 0.05;  // The most the newest samples are held back for the next delivery
constexpr double kLongestGapSeconds = 2.0;   // Silence the ring takes for a pause of the source: more than its window needs
// An output's latency above this is taken for one that has not settled: a sink that has
// just come, or plays nothing, reports the longest it could have (2 s for a null sink),
// until the recording's own request lowers it. Allowing for that would replay old sound.
constexpr double kLongestOutputLatency = 0.5;
constexpr const char* kDefaultMonitor = "@DEFAULT_MONITOR@";  // The server's own name of the default output's mix

// The client library is loaded when listening starts, not with the program: most runs never
// listen, and a machine without it still plays files. Every call goes through this table.
#define KIRA_PULSE_CALLS(X) \
  X(pa_channel_map_init_stereo) \
  X(pa_context_connect) \
  X(pa_context_disconnect) \
  X(pa_context_errno) \
  X(pa_context_get_server_info) \
  X(pa_context_get_sink_info_by_name) \
  X(pa_context_get_source_info_by_name) \
  X(pa_context_get_source_info_list) \
  X(pa_context_get_state) \
  X(pa_context_new) \
  X(pa_context_rttime_new) \
  X(pa_context_rttime_restart) \
  X(pa_context_set_state_callback) \
  X(pa_context_set_subscribe_callback) \
  X(pa_context_subscribe) \
  X(pa_context_unref) \
  X(pa_operation_cancel) \
  X(pa_operation_get_state) \
  X(pa_operation_set_state_callback) \
  X(pa_operation_unref) \
  X(pa_rtclock_now) \
  X(pa_stream_connect_record) \
  X(pa_stream_disconnect) \
  X(pa_stream_drop) \
  X(pa_stream_get_latency) \
  X(pa_stream_get_state) \
  X(pa_stream_new) \
  X(pa_stream_peek) \
  X(pa_stream_readable_size) \
  X(pa_stream_set_read_callback) \
  X(pa_stream_set_state_callback) \
  X(pa_stream_unref) \
  X(pa_strerror) \
  X(pa_threaded_mainloop_free) \
  X(pa_threaded_mainloop_get_api) \
  X(pa_threaded_mainloop_lock) \
  X(pa_threaded_mainloop_new) \
  X(pa_threaded_mainloop_signal) \
  X(pa_threaded_mainloop_start) \
  X(pa_threaded_mainloop_stop) \
  X(pa_threaded_mainloop_unlock) \
  X(pa_threaded_mainloop_wait)

static struct {
#define KIRA_PULSE_POINTER(name) decltype(&::name) name = nullptr;
  KIRA_PULSE_CALLS(KIRA_PULSE_POINTER)
#undef KIRA_PULSE_POINTER
  bool loaded = false;
} Pulse;

constexpr const char* kPulseLibrary = "libpulse.so.0";  // The client library's name, as its package installs it

// Loads the client library once; false with error set when it is not installed.
static bool LoadPulse(std::string& error) {
  if (Pulse.loaded) return true;
  void* library = dlopen(kPulseLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    error = std::string("the sound server's client library ") + kPulseLibrary + " cannot be loaded (it comes with libpulse0)";
    return false;
  }
  bool complete = true;
#define KIRA_PULSE_LOAD(name) \
  Pulse.name = reinterpret_cast<decltype(Pulse.name)>(dlsym(library, #name)); \
  complete = complete && Pulse.name != nullptr;
  KIRA_PULSE_CALLS(KIRA_PULSE_LOAD)
#undef KIRA_PULSE_LOAD
  if (!complete) {
    error = std::string("the sound server's client library ") + kPulseLibrary + " lacks calls kira needs";
    return false;
  }
  Pulse.loaded = true;
  return true;
}

struct PulseSource::Impl {
  // Used on the library's thread, or with its lock held.
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  pa_time_event* timer = nullptr;  // The start-up deadline, then the watch
  bool timedOut = false;
  bool followDefault = false;  // The default output's mix, whichever output that is
  std::string device;          // The input named by the user
  std::string source;          // The source recorded, or to record
  std::string sink;            // The output whose mix that is; empty for a microphone
  bool serverLost = false;
  bool inputLost = false;
  std::vector<float> mono;     // One delivery mixed to mono
  std::vector<float> silence;  // The gap before a delivery, when the source sent nothing

  // Shared with the show's thread, under lock.
  std::mutex lock;
  SampleRing ring{kRingCapacity};
  Clock::time_point lastDelivery = Clock::now();
  int64_t lastDeliveryFrames = 0;
  double recordLatency = 0.0;  // Seconds from the monitor to this process
  double sinkLatency = 0.0;    // Seconds from the monitor to the speaker
  bool keep = false;
  std::vector<float> kept;
  std::string loss;
};

static void Signal(PulseSource::Impl* impl) { Pulse.pa_threaded_mainloop_signal(impl->loop, 0); }

static void OnContextState(pa_context*, void* data) { Signal(static_cast<PulseSource::Impl*>(data)); }

static void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
  auto* impl = static_cast<PulseSource::Impl*>(data);
  impl->timedOut = true;
  Signal(impl);
}

// Waits, with the loop's lock held, until done() holds, the context failed or the deadline passed.
static bool WaitUntil(PulseSource::Impl* impl, const std::function<bool()>& done) {
  while (!done()) {
    if (impl->timedOut || !PA_CONTEXT_IS_GOOD(Pulse.pa_context_get_state(impl->context))) return false;
    Pulse.pa_threaded_mainloop_wait(impl->loop);
  }
  return true;
}

static void OnOperationState(pa_operation*, void* data) { Signal(static_cast<PulseSource::Impl*>(data)); }

// Waits for an operation the server answers; false when it did not answer in time.
static bool WaitOperation(PulseSource::Impl* impl, pa_operation* operation) {
  if (operation == nullptr) return false;
  Pulse.pa_operation_set_state_callback(operation, OnOperationState, impl);
  const bool done = WaitUntil(impl, [operation] { return Pulse.pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
  if (!done) Pulse.pa_operation_cancel(operation);
  Pulse.pa_operation_unref(operation);
  return done;
}

static std::string ServerError(PulseSource::Impl* impl) {
  if (impl->timedOut) return "the sound server did not answer within 5 seconds";
  return Pulse.pa_strerror(Pulse.pa_context_errno(impl->context));
}

// Connects to the server and waits until it serves, with the loop running and its lock
// held on return (also on failure, when error is set).
static bool Connect(PulseSource::Impl* impl, std::string& error) {
  impl->loop = Pulse.pa_threaded_mainloop_new();
  if (impl->loop == nullptr) {
    error = "cannot start the sound server's client";
    return false;
  }
  impl->context = Pulse.pa_context_new(Pulse.pa_threaded_mainloop_get_api(impl->loop), "kira");
  if (impl->context == nullptr || Pulse.pa_threaded_mainloop_start(impl->loop) < 0) {
    // Nothing runs yet: undone here, so that Disconnect finds nothing to stop.
    error = "cannot start the sound server's client";
    if (impl->context != nullptr) Pulse.pa_context_unref(impl->context);
    impl->context = nullptr;
    Pulse.pa_threaded_mainloop_free(impl->loop);
    impl->loop = nullptr;
    return false;
  }
  Pulse.pa_threaded_mainloop_lock(impl->loop);
  Pulse.pa_context_set_state_callback(impl->context, OnContextState, impl);
  // kira never starts a sound server of its own: it listens to the one that plays.
  if (Pulse.pa_context_connect(impl->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    error = Pulse.pa_strerror(Pulse.pa_context_errno(impl->context));
    return false;
  }
  impl->timer = Pulse.pa_context_rttime_new(impl->context, Pulse.pa_rtclock_now() + kServerWaitUs, OnDeadline, impl);
  if (!WaitUntil(impl, [impl] { return Pulse.pa_context_get_state(impl->context) == PA_CONTEXT_READY; })) {
    error = ServerError(impl);
    return false;
  }
  return true;
}

// Ends the connection and the library's thread; safe on a half-made one.
static void Disconnect(PulseSource::Impl* impl) {
  if (impl->loop == nullptr) return;
  // Called with the loop's lock held, as Connect leaves it.
  if (impl->stream != nullptr) {
    Pulse.pa_stream_set_state_callback(impl->stream, nullptr, nullptr);
    Pulse.pa_stream_set_read_callback(impl->stream, nullptr, nullptr);
    Pulse.pa_stream_disconnect(impl->stream);
    Pulse.pa_stream_unref(impl->stream);
    impl->stream = nullptr;
  }
  if (impl->context != nullptr) {
    if (impl->timer != nullptr) Pulse.pa_threaded_mainloop_get_api(impl->loop)->time_free(impl->timer);
    impl->timer = nullptr;
    Pulse.pa_context_set_state_callback(impl->context, nullptr, nullptr);
    Pulse.pa_context_set_subscribe_callback(impl->context, nullptr, nullptr);
    Pulse.pa_context_disconnect(impl->context);
  }
  Pulse.pa_threaded_mainloop_unlock(impl->loop);
  Pulse.pa_threaded_mainloop_stop(impl->loop);
  if (impl->context != nullptr) Pulse.pa_context_unref(impl->context);
  impl->context = nullptr;
  Pulse.pa_threaded_mainloop_free(impl->loop);
  impl->loop = nullptr;
}

struct ServerDefaults {
  std::string sink;
  std::string source;
};

static void OnServerInfo(pa_context*, const pa_server_info* info, void* data) {
  auto* defaults = static_cast<ServerDefaults*>(data);
  if (info != nullptr && info->default_sink_name != nullptr) defaults->sink = info->default_sink_name;
  if (info != nullptr && info->default_source_name != nullptr) defaults->source = info->default_source_name;
}

static void OnSourceList(pa_context*, const pa_source_info* info, int, void* data) {
  if (info == nullptr) return;
  SoundInput input;
  input.name = info->name != nullptr ? info->name : "";
  input.description = info->description != nullptr ? info->description : "";
  input.outputMix = info->monitor_of_sink != PA_INVALID_INDEX;
  // Which one is the default is known once the server's defaults are, with the owning sink.
  static_cast<std::vector<std::pair<SoundInput, std::string>>*>(data)->push_back(
      {input, info->monitor_of_sink_name != nullptr ? info->monitor_of_sink_name : ""});
}

bool ListSoundInputs(std::vector<SoundInput>& inputs, std::string& error) {
  inputs.clear();
  if (!LoadPulse(error)) return false;
  PulseSource::Impl impl;
  bool answered = Connect(&impl, error);
  ServerDefaults defaults;
  std::vector<std::pair<SoundInput, std::string>> found;
  if (answered) {
    answered = WaitOperation(&impl, Pulse.pa_context_get_server_info(impl.context, OnServerInfo, &defaults)) &&
               WaitOperation(&impl, Pulse.pa_context_get_source_info_list(impl.context, OnSourceList, &found));
    if (!answered) error = ServerError(&impl);
  }
  Disconnect(&impl);
  if (!answered) return false;
  for (auto& [input, owner] : found) {
    input.isDefault = input.outputMix ? owner == defaults.sink : input.name == defaults.source;
    inputs.push_back(input);
  }
  // Outputs' mixes first, as they are what listening is for; the server's order within each.
  std::stable_partition(inputs.begin(), inputs.end(), [](const SoundInput& input) { return input.outputMix; });
  return true;
}

// The sample rate, channels and layout the server delivers.
static pa_sample_spec ListenSpec() { return {PA_SAMPLE_FLOAT32LE, kListenRate, kListenChannels}; }

static void OnRead(pa_stream* stream, size_t, void* data) {
  auto* impl = static_cast<PulseSource::Impl*>(data);
  const void* bytes = nullptr;
  size_t length = 0;
  while (Pulse.pa_stream_readable_size(stream) > 0 && Pulse.pa_stream_peek(stream, &bytes, &length) == 0 && length > 0) {
    const long frames = static_cast<long>(length / (kListenChannels * sizeof(float)));
    impl->mono.assign(static_cast<size_t>(frames), 0.0f);
    // A hole in the recording (no bytes with a length) is silence.
    const float* samples = static_cast<const float*>(bytes);
    if (samples != nullptr) MixToMono(samples, kListenChannels, frames, impl->mono.data());
    pa_usec_t latency = 0;
    int negative = 0;
    const bool timed = Pulse.pa_stream_get_latency(stream, &latency, &negative) == 0;
    {
      std::lock_guard<std::mutex> guard(impl->lock);
      // A source that had nothing to send (an output that plays nothing sends no packets)
      // was silent meanwhile: the gap is kept as silence, so the samples keep time.
      const Clock::time_point now = Clock::now();
      const double gap = std::chrono::duration<double>(now - impl->lastDelivery).count() -
                         static_cast<double>(frames) / kListenRate;
      if (gap > kLongestHoldSeconds) {
        const auto missing = static_cast<long>(gap * kListenRate);
        const long ringMissing = std::min(missing, static_cast<long>(kLongestGapSeconds * kListenRate));
        impl->silence.assign(static_cast<size_t>(ringMissing), 0.0f);
        impl->ring.Push(impl->silence.data(), ringMissing);
        if (impl->keep) impl->kept.resize(impl->kept.size() + static_cast<size_t>(missing) * kListenChannels, 0.0f);
      }
      impl->ring.Push(impl->mono.data(), frames);
      impl->lastDelivery = now;
      impl->lastDeliveryFrames = frames;
      if (timed) impl->recordLatency = negative ? 0.0 : static_cast<double>(latency) / PA_USEC_PER_SEC;
      if (impl->keep) {
        if (samples != nullptr) {
          impl->kept.insert(impl->kept.end(), samples, samples + frames * kListenChannels);
        } else {
          impl->kept.resize(impl->kept.size() + static_cast<size_t>(frames * kListenChannels), 0.0f);
        }
      }
    }
    Pulse.pa_stream_drop(stream);
  }
}

static void SetLoss(PulseSource::Impl* impl, const std::string& message) {
  std::lock_guard<std::mutex> guard(impl->lock);
  impl->loss = message;
}

static void DropStream(PulseSource::Impl* impl) {
  if (impl->stream == nullptr) return;
  Pulse.pa_stream_set_state_callback(impl->stream, nullptr, nullptr);
  Pulse.pa_stream_set_read_callback(impl->stream, nullptr, nullptr);
  Pulse.pa_stream_disconnect(impl->stream);
  Pulse.pa_stream_unref(impl->stream);
  impl->stream = nullptr;
}

static void OnStreamState(pa_stream* stream, void* data) {
  auto* impl = static_cast<PulseSource::Impl*>(data);
  const pa_stream_state_t state = Pulse.pa_stream_get_state(stream);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
    // The input went away (unplugged, or its output removed): the watch connects again
    // when it, or the new default, is there.
    DropStream(impl);
    if (!impl->followDefault && !impl->inputLost) {
      impl->inputLost = true;
      SetLoss(impl, "the sound input " + impl->device + " is gone; the show goes on in silence");
    }
  } else if (state == PA_STREAM_READY && impl->inputLost) {
    impl->inputLost = false;
  }
  Signal(impl);
}

// Starts recording impl->source; the stream's state tells whether it took.
static bool ConnectStream(PulseSource::Impl* impl) {
  DropStream(impl);
  const pa_sample_spec spec = ListenSpec();
  pa_channel_map map;
  Pulse.pa_channel_map_init_stereo(&map);
  impl->stream = Pulse.pa_stream_new(impl->context, "kira listens", &spec, &map);
  if (impl->stream == nullptr) return false;
  Pulse.pa_stream_set_state_callback(impl->stream, OnStreamState, impl);
  Pulse.pa_stream_set_read_callback(impl->stream, OnRead, impl);
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.fragsize = kFragmentBytes;
  // Pinned to this source: when it goes, the stream ends rather than moving to a
  // microphone; the default's follower picks the new default output itself.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                    PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
  if (Pulse.pa_stream_connect_record(impl->stream, impl->source.c_str(), &attributes, flags) < 0) {
    DropStream(impl);
    return false;
  }
  return true;
}

struct SourceFound {
  bool found = false;
  std::string owner;  // The sink whose monitor it is; empty for a microphone
};

static void OnSourceInfo(pa_context*, const pa_source_info* info, int, void* data) {
  if (info == nullptr) return;
  auto* found = static_cast<SourceFound*>(data);
  found->found = true;
  if (info->monitor_of_sink != PA_INVALID_INDEX && info->monitor_of_sink_name != nullptr) {
    found->owner = info->monitor_of_sink_name;
  }
}

struct SinkFound {
  bool found = false;
  std::string monitor;
};

static void OnSinkInfo(pa_context*, const pa_sink_info* info, int, void* data) {
  if (info == nullptr) return;
  auto* found = static_cast<SinkFound*>(data);
  found->found = true;
  if (info->monitor_source_name != nullptr) found->monitor = info->monitor_source_name;
}

// The watch's answers arrive on the library's thread; nothing waits for them.
static void OnWatchedSink(pa_context*, const pa_sink_info* info, int, void* data) {
  if (info == nullptr) return;
  auto* impl = static_cast<PulseSource::Impl*>(data);
  if (impl->followDefault && info->monitor_source_name != nullptr &&
      (impl->source != info->monitor_source_name || impl->stream == nullptr)) {
    // The default output changed, or its mix was lost: record the new default's mix.
    impl->sink = info->name;
    impl->source = info->monitor_source_name;
    ConnectStream(impl);
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->sinkLatency = 0.0;
    return;
  }
  const double latency = static_cast<double>(info->latency) / PA_USEC_PER_SEC;
  if (impl->sink == info->name && impl->stream != nullptr && Pulse.pa_stream_get_state(impl->stream) == PA_STREAM_READY &&
      latency <= kLongestOutputLatency) {
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->sinkLatency = latency;
  }
}

static void OnWatchedServer(pa_context* context, const pa_server_info* info, void* data) {
  if (info == nullptr || info->default_sink_name == nullptr) return;
  pa_operation* operation = Pulse.pa_context_get_sink_info_by_name(context, info->default_sink_name, OnWatchedSink, data);
  if (operation != nullptr) Pulse.pa_operation_unref(operation);
}

// Looks again at the default output (when following it), the output's latency and a lost input.
static void Watch(PulseSource::Impl* impl) {
  pa_operation* operation = nullptr;
  if (impl->followDefault) {
    operation = Pulse.pa_context_get_server_info(impl->context, OnWatchedServer, impl);
  } else {
    if (impl->stream == nullptr) ConnectStream(impl);
    if (!impl->sink.empty()) operation = Pulse.pa_context_get_sink_info_by_name(impl->context, impl->sink.c_str(), OnWatchedSink, impl);
  }
  if (operation != nullptr) Pulse.pa_operation_unref(operation);
}

static void OnWatchTimer(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* data) {
  auto* impl = static_cast<PulseSource::Impl*>(data);
  Watch(impl);
  Pulse.pa_context_rttime_restart(impl->context, event, Pulse.pa_rtclock_now() + kWatchPeriodUs);
}

static void OnServerEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* data) {
  // A new default output is followed at once, not at the next watch.
  if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER) {
    Watch(static_cast<PulseSource::Impl*>(data));
  }
}

static void OnRunningContextState(pa_context* context, void* data) {
  auto* impl = static_cast<PulseSource::Impl*>(data);
  if (!PA_CONTEXT_IS_GOOD(Pulse.pa_context_get_state(context)) && !impl->serverLost) {
    impl->serverLost = true;
    SetLoss(impl, "the sound server went away; the show goes on in silence");
  }
  Signal(impl);
}

// Finds what to record and starts it; the loop's lock is held.
static ListenFailure StartRecording(PulseSource::Impl* impl, std::string& error) {
  const std::string& device = impl->device;
  impl->followDefault = device.empty() || device == kDefaultMonitor;
  if (impl->followDefault) {
    ServerDefaults defaults;
    SinkFound sink;
    if (!WaitOperation(impl, Pulse.pa_context_get_server_info(impl->context, OnServerInfo, &defaults)) ||
        !WaitOperation(impl, Pulse.pa_context_get_sink_info_by_name(impl->context, defaults.sink.c_str(), OnSinkInfo, &sink))) {
      error = "the sound server did not answer: " + ServerError(impl);
      return ListenFailure::NoServer;
    }
    if (!sink.found || sink.monitor.empty()) {
      error = "the sound server has no output to listen to";
      return ListenFailure::UnknownDevice;
    }
    impl->sink = defaults.sink;
    impl->source = sink.monitor;
  } else {
    SourceFound source;
    if (!WaitOperation(impl, Pulse.pa_context_get_source_info_by_name(impl->context, device.c_str(), OnSourceInfo, &source))) {
      // The server answers an unknown name with an error, which ends the operation too.
      if (Pulse.pa_context_get_state(impl->context) != PA_CONTEXT_READY || impl->timedOut) {
        error = "the sound server did not answer: " + ServerError(impl);
        return ListenFailure::NoServer;
      }
    }
    if (!source.found) {
      error = "the sound server has no input named " + device;
      return ListenFailure::UnknownDevice;
    }
    // The output's latency comes with the first watch, once the recording runs.
    impl->source = device;
    impl->sink = source.owner;
  }
  if (!ConnectStream(impl) ||
      !WaitUntil(impl, [impl] { return impl->stream == nullptr || Pulse.pa_stream_get_state(impl->stream) != PA_STREAM_CREATING; }) ||
      impl->stream == nullptr || Pulse.pa_stream_get_state(impl->stream) != PA_STREAM_READY) {
    error = "cannot record " + impl->source + ": " + ServerError(impl);
    return ListenFailure::Broken;
  }
  // From now on the server's failures are losses in the show, not failures to start.
  Pulse.pa_threaded_mainloop_get_api(impl->loop)->time_free(impl->timer);
  impl->timer = Pulse.pa_context_rttime_new(impl->context, Pulse.pa_rtclock_now() + kWatchPeriodUs, OnWatchTimer, impl);
  Pulse.pa_context_set_state_callback(impl->context, OnRunningContextState, impl);
  if (impl->followDefault) {
    Pulse.pa_context_set_subscribe_callback(impl->context, OnServerEvent, impl);
    pa_operation* operation = Pulse.pa_context_subscribe(impl->context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr);
    if (operation != nullptr) Pulse.pa_operation_unref(operation);
  }
  return ListenFailure::None;
}

PulseSource::PulseSource(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<PulseSource> PulseSource::Start(const std::string& device, ListenFailure& failure,
                                                    std::string& error) {
  failure = ListenFailure::NoServer;
  if (!LoadPulse(error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->device = device;
  std::string reason;
  if (!Connect(impl.get(), reason)) {
    error = "no sound server answers (" + reason + ")";
    Disconnect(impl.get());
    return nullptr;
  }
  failure = StartRecording(impl.get(), error);
  if (failure != ListenFailure::None) {
    Disconnect(impl.get());
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->lastDelivery = Clock::now();
  }
  Pulse.pa_threaded_mainloop_unlock(impl->loop);
  return std::unique_ptr<PulseSource>(new PulseSource(std::move(impl)));
}

PulseSource::~PulseSource() {
  Pulse.pa_threaded_mainloop_lock(impl_->loop);
  Disconnect(impl_.get());
}

void PulseSource::HeardWindow(float* window, int count) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  const double elapsed = std::chrono::duration<double>(Clock::now() - impl_->lastDelivery).count();
  // The newest samples are held back by one delivery, so that the window does not run
  // past them before the next one comes; the output's latency holds them back further.
  // A large delivery (the first of a new source brings what it had buffered) would take
  // the window back to sound heard long ago, so the hold has a limit.
  const double delivery = static_cast<double>(impl_->lastDeliveryFrames) / kListenRate;
  const double margin = std::min(delivery, kLongestHoldSeconds) + kDeliveryMarginSeconds;
  const double delay = std::max(margin, impl_->sinkLatency - impl_->recordLatency);
  const int64_t end = impl_->ring.End() + static_cast<int64_t>(std::floor((elapsed - delay) * kListenRate));
  impl_->ring.Window(end, count, window);
}

void PulseSource::KeepRecording() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->keep = true;
}

void PulseSource::TakeRecording(std::vector<float>& frames) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  frames.insert(frames.end(), impl_->kept.begin(), impl_->kept.end());
  impl_->kept.clear();
}

std::string PulseSource::TakeLoss() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return std::exchange(impl_->loss, std::string());
}

double PulseSource::OutputLatency() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return impl_->sinkLatency;
}

std::unique_ptr<SoundSource> StartSoundSource(const std::string& device, ListenFailure& failure, std::string& error) {
  return PulseSource::Start(device, failure, error);
}
