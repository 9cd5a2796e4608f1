#include "platform/wasapi/wasapi_source.h"

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <propidl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/wasapi/listen_conversion.h"

using Clock = std::chrono::steady_clock;

constexpr auto kStartWait = std::chrono::seconds(5);  // The longest start-up waits for the system
constexpr DWORD kPollMs = 5;                // How often the recording thread looks for packets
constexpr double kRetrySeconds = 0.5;       // How often a lost input is opened again
constexpr REFERENCE_TIME kBufferTime = 2000000;  // 200 ms of recording held by the system, in 100 ns
constexpr double kHundredNs = 1e-7;
// A latency above this is taken for one that has not settled, as allowing for it would
// replay old sound.
constexpr double kLongestOutputLatency = 0.5;

// The device's name for people ({a45c254e-df1c-4efd-8020-67d146a850e0}, 14).
static const PROPERTYKEY kFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};
// The sample formats of an extensible format ({0000000x-0000-0010-8000-00aa00389b71}).
static const GUID kFormatPcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
static const GUID kFormatFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

static double Seconds(Clock::time_point at) { return std::chrono::duration<double>(at.time_since_epoch()).count(); }

template <typename T>
static void Release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

static std::string Utf8(const wchar_t* text) {
  if (text == nullptr) return "";
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return "";
  std::string result(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
  result.resize(static_cast<size_t>(bytes - 1));
  return result;
}

// The system's words for a failure, or its number where it has none.
static std::string Describe(HRESULT result) {
  switch (result) {
    case AUDCLNT_E_DEVICE_INVALIDATED: return "the device is gone";
    case AUDCLNT_E_SERVICE_NOT_RUNNING: return "the audio service is not running";
    case AUDCLNT_E_DEVICE_IN_USE: return "the device is in use";
    case AUDCLNT_E_UNSUPPORTED_FORMAT: return "the device's format is not supported";
    case AUDCLNT_E_WRONG_ENDPOINT_TYPE: return "the device cannot be recorded that way";
    default: break;
  }
  char* text = nullptr;
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr) message.assign(text, length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  char number[32];
  std::snprintf(number, sizeof number, "error 0x%08lx", static_cast<unsigned long>(result));
  return message.empty() ? number : message + " (" + number + ")";
}

// The mix format as the converter takes it; false for one it does not know.
static bool DescribeFormat(const WAVEFORMATEX* wave, MixFormat& format) {
  if (wave == nullptr || wave->nChannels == 0 || wave->nSamplesPerSec == 0 || wave->nBlockAlign == 0) return false;
  bool isFloat = wave->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
  bool isPcm = wave->wFormatTag == WAVE_FORMAT_PCM;
  int bits = wave->wBitsPerSample;
  if (wave->wFormatTag == WAVE_FORMAT_EXTENSIBLE && wave->cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) {
    const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wave);
    isFloat = IsEqualGUID(extensible->SubFormat, kFormatFloat);
    isPcm = IsEqualGUID(extensible->SubFormat, kFormatPcm);
  }
  if (isFloat && bits == 32) {
    format.kind = SampleKind::Float32;
  } else if (isPcm && bits == 16) {
    format.kind = SampleKind::Int16;
  } else if (isPcm && bits == 24) {
    format.kind = SampleKind::Int24;
  } else if (isPcm && bits == 32) {
    // Fewer valid bits in a 32-bit container are its upper ones: read as 32.
    format.kind = SampleKind::Int32;
  } else {
    return false;
  }
  format.channels = wave->nChannels;
  format.rate = static_cast<int>(wave->nSamplesPerSec);
  format.frameBytes = wave->nBlockAlign;
  return true;
}

class DefaultWatch;

struct WasapiSource::Impl {
  // The recording thread's own.
  std::string device;          // The input named by the user; empty for the default output's mix
  bool followDefault = false;
  IMMDeviceEnumerator* enumerator = nullptr;
  IAudioClient* client = nullptr;
  IAudioCaptureClient* capture = nullptr;
  DefaultWatch* watch = nullptr;
  std::unique_ptr<MixConverter> converter;
  std::vector<float> stereo;
  bool lost = false;               // Nothing records now; opened again every kRetrySeconds
  bool lossReported = false;
  Clock::time_point lastTry;

  // Set from other threads.
  std::atomic<bool> stop{false};
  std::atomic<bool> defaultChanged{false};
  HANDLE wake = nullptr;  // Ends the thread's wait early: a new default, or the end

  // Shared with the show's thread, under lock.
  std::mutex lock;
  HeardSamples heard;
  double outputLatency = 0.0;
  std::string loss;

  std::thread thread;

  ~Impl() {
    if (wake != nullptr) CloseHandle(wake);
  }
};

// Hears of a new default output from the system and tells the recording thread.
class DefaultWatch : public IMMNotificationClient {
 public:
  explicit DefaultWatch(WasapiSource::Impl* impl) : impl_(impl) {}
  virtual ~DefaultWatch() = default;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IMMNotificationClient))) {
      *object = static_cast<IMMNotificationClient*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
    // Only noted here: the recording thread opens the new default itself.
    if (flow == eRender && role == eConsole) {
      impl_->defaultChanged = true;
      SetEvent(impl_->wake);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

 private:
  WasapiSource::Impl* impl_;
  std::atomic<ULONG> references_{1};
};

static std::string DeviceId(IMMDevice* device) {
  wchar_t* id = nullptr;
  if (FAILED(device->GetId(&id)) || id == nullptr) return "";
  std::string result = Utf8(id);
  CoTaskMemFree(id);
  return result;
}

static std::string FriendlyName(IMMDevice* device) {
  IPropertyStore* store = nullptr;
  std::string name;
  if (SUCCEEDED(device->OpenPropertyStore(STGM_READ, &store))) {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(store->GetValue(kFriendlyName, &value)) && value.vt == VT_LPWSTR) name = Utf8(value.pwszVal);
    PropVariantClear(&value);
    store->Release();
  }
  return name;
}

// Opens the default output, or the active device named name (its id or its name for
// people); null with result set when there is none.
static IMMDevice* FindDevice(IMMDeviceEnumerator* enumerator, const std::string& name, bool& loopback, HRESULT& result) {
  IMMDevice* device = nullptr;
  if (name.empty()) {
    loopback = true;
    result = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    return SUCCEEDED(result) ? device : nullptr;
  }
  IMMDeviceCollection* devices = nullptr;
  result = enumerator->EnumAudioEndpoints(eAll, DEVICE_STATE_ACTIVE, &devices);
  if (FAILED(result)) return nullptr;
  UINT count = 0;
  devices->GetCount(&count);
  for (UINT i = 0; i < count && device == nullptr; ++i) {
    IMMDevice* candidate = nullptr;
    if (FAILED(devices->Item(i, &candidate))) continue;
    if (DeviceId(candidate) == name || FriendlyName(candidate) == name) {
      device = candidate;
      IMMEndpoint* endpoint = nullptr;
      EDataFlow flow = eCapture;
      if (SUCCEEDED(device->QueryInterface(__uuidof(IMMEndpoint), reinterpret_cast<void**>(&endpoint)))) {
        endpoint->GetDataFlow(&flow);
        endpoint->Release();
      }
      loopback = flow == eRender;
    } else {
      candidate->Release();
    }
  }
  devices->Release();
  result = device != nullptr ? S_OK : E_NOTFOUND;
  return device;
}

static void Close(WasapiSource::Impl* impl) {
  if (impl->client != nullptr) impl->client->Stop();
  Release(impl->capture);
  Release(impl->client);
  impl->converter.reset();
}

// Opens what impl records and starts it; a failure with error set when that cannot be done.
static ListenFailure Open(WasapiSource::Impl* impl, std::string& error) {
  Close(impl);
  bool loopback = false;
  HRESULT result = S_OK;
  IMMDevice* device = FindDevice(impl->enumerator, impl->device, loopback, result);
  if (device == nullptr) {
    if (result == AUDCLNT_E_SERVICE_NOT_RUNNING) {
      error = "the audio service is not running";
      return ListenFailure::NoServer;
    }
    error = impl->device.empty() ? "the computer has no sound output to listen to"
                                 : "the computer has no sound input named " + impl->device;
    return ListenFailure::UnknownDevice;
  }
  const std::string what = impl->device.empty() ? "the default output" : impl->device;
  result = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&impl->client));
  device->Release();
  WAVEFORMATEX* wave = nullptr;
  MixFormat format;
  if (SUCCEEDED(result)) result = impl->client->GetMixFormat(&wave);
  if (SUCCEEDED(result) && !DescribeFormat(wave, format)) result = AUDCLNT_E_UNSUPPORTED_FORMAT;
  if (SUCCEEDED(result)) {
    result = impl->client->Initialize(AUDCLNT_SHAREMODE_SHARED, loopback ? AUDCLNT_STREAMFLAGS_LOOPBACK : 0, kBufferTime, 0,
                                      wave, nullptr);
  }
  if (wave != nullptr) CoTaskMemFree(wave);
  if (SUCCEEDED(result)) {
    result = impl->client->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&impl->capture));
  }
  if (SUCCEEDED(result)) result = impl->client->Start();
  if (FAILED(result)) {
    Close(impl);
    error = "cannot record " + what + ": " + Describe(result);
    return result == AUDCLNT_E_SERVICE_NOT_RUNNING ? ListenFailure::NoServer : ListenFailure::Broken;
  }
  impl->converter = std::make_unique<MixConverter>(format);
  // What the output still holds when its mix is recorded: the longer of the stream's
  // latency and the device's period.
  double latency = 0.0;
  if (loopback) {
    REFERENCE_TIME stream = 0, period = 0, shortest = 0;
    if (SUCCEEDED(impl->client->GetStreamLatency(&stream))) latency = static_cast<double>(stream) * kHundredNs;
    if (SUCCEEDED(impl->client->GetDevicePeriod(&period, &shortest))) {
      latency = std::max(latency, static_cast<double>(period) * kHundredNs);
    }
    if (latency > kLongestOutputLatency) latency = 0.0;
  }
  std::lock_guard<std::mutex> guard(impl->lock);
  impl->outputLatency = latency;
  impl->heard.Start(Seconds(Clock::now()));
  return ListenFailure::None;
}

static void SetLoss(WasapiSource::Impl* impl, const std::string& message) {
  std::lock_guard<std::mutex> guard(impl->lock);
  impl->loss = message;
}

// Says once that nothing records now, and why.
static void ReportLoss(WasapiSource::Impl* impl, HRESULT result) {
  if (impl->lossReported) return;
  impl->lossReported = true;
  if (result == AUDCLNT_E_SERVICE_NOT_RUNNING) {
    SetLoss(impl, "the audio service went away; the show goes on in silence");
  } else if (impl->device.empty()) {
    SetLoss(impl, "the computer's sound output is gone; the show goes on in silence");
  } else {
    SetLoss(impl, "the sound input " + impl->device + " is gone; the show goes on in silence");
  }
}

// The recording stopped (the device went, or the service): tried again later. An output
// unplugged while the default is followed is usually replaced by a new default at once,
// so that loss is only said when the next try finds none.
static void Lose(WasapiSource::Impl* impl, HRESULT result) {
  Close(impl);
  impl->lost = true;
  impl->lastTry = Clock::now();
  {
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->outputLatency = 0.0;
  }
  if (!impl->followDefault || result == AUDCLNT_E_SERVICE_NOT_RUNNING) ReportLoss(impl, result);
}

// Moves every packet the system holds into the heard samples.
static void Drain(WasapiSource::Impl* impl) {
  UINT32 waiting = 0;
  HRESULT result = impl->capture->GetNextPacketSize(&waiting);
  while (SUCCEEDED(result) && waiting > 0) {
    BYTE* data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    result = impl->capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
    if (FAILED(result)) break;
    impl->stereo.clear();
    // A packet marked silent holds nothing worth reading.
    impl->converter->Convert((flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0 ? nullptr : data, static_cast<long>(frames),
                             impl->stereo);
    result = impl->capture->ReleaseBuffer(frames);
    if (!impl->stereo.empty()) {
      std::lock_guard<std::mutex> guard(impl->lock);
      impl->heard.Deliver(impl->stereo.data(), static_cast<long>(impl->stereo.size() / kListenChannels), Seconds(Clock::now()));
    }
    if (SUCCEEDED(result)) result = impl->capture->GetNextPacketSize(&waiting);
  }
  if (FAILED(result)) Lose(impl, result);
}

static void Record(WasapiSource::Impl* impl) {
  while (!impl->stop) {
    WaitForSingleObject(impl->wake, kPollMs);
    if (impl->stop) break;
    const bool newDefault = impl->followDefault && impl->defaultChanged.exchange(false);
    const bool retry = impl->lost && std::chrono::duration<double>(Clock::now() - impl->lastTry).count() >= kRetrySeconds;
    if (newDefault || retry) {
      std::string error;
      if (Open(impl, error) == ListenFailure::None) {
        impl->lost = false;
        impl->lossReported = false;
      } else if (!impl->lost) {
        Lose(impl, S_OK);
      } else {
        impl->lastTry = Clock::now();
        ReportLoss(impl, S_OK);
      }
    }
    if (impl->capture != nullptr) Drain(impl);
  }
}

static void Finish(WasapiSource::Impl* impl) {
  Close(impl);
  if (impl->watch != nullptr && impl->enumerator != nullptr) impl->enumerator->UnregisterEndpointNotificationCallback(impl->watch);
  Release(impl->watch);
  Release(impl->enumerator);
}

// The recording thread: COM of its own, the start's outcome told through started, then
// the recording until the source ends.
static void Run(std::shared_ptr<WasapiSource::Impl> impl, std::promise<std::pair<ListenFailure, std::string>> started) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::string error;
  ListenFailure failure = ListenFailure::None;
  HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    reinterpret_cast<void**>(&impl->enumerator));
  if (FAILED(result)) {
    failure = ListenFailure::NoServer;
    error = "the audio service does not answer: " + Describe(result);
  } else {
    if (impl->followDefault) {
      impl->watch = new DefaultWatch(impl.get());
      if (FAILED(impl->enumerator->RegisterEndpointNotificationCallback(impl->watch))) Release(impl->watch);
    }
    failure = Open(impl.get(), error);
  }
  const bool recording = failure == ListenFailure::None;
  started.set_value({failure, error});
  if (recording) Record(impl.get());
  Finish(impl.get());
  if (SUCCEEDED(com)) CoUninitialize();
}

WasapiSource::WasapiSource(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<WasapiSource> WasapiSource::Start(const std::string& device, ListenFailure& failure, std::string& error) {
  auto impl = std::make_shared<Impl>();
  impl->device = device;
  impl->followDefault = device.empty();
  impl->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (impl->wake == nullptr) {
    failure = ListenFailure::Broken;
    error = "cannot start the recording's thread";
    return nullptr;
  }
  std::promise<std::pair<ListenFailure, std::string>> started;
  std::future<std::pair<ListenFailure, std::string>> outcome = started.get_future();
  impl->thread = std::thread(Run, impl, std::move(started));
  if (outcome.wait_for(kStartWait) != std::future_status::ready) {
    // The thread ends by itself once the system answers; it holds what it uses.
    impl->stop = true;
    SetEvent(impl->wake);
    impl->thread.detach();
    failure = ListenFailure::NoServer;
    error = "the audio service did not answer within 5 seconds";
    return nullptr;
  }
  std::tie(failure, error) = outcome.get();
  if (failure != ListenFailure::None) {
    impl->thread.join();
    return nullptr;
  }
  return std::unique_ptr<WasapiSource>(new WasapiSource(std::move(impl)));
}

WasapiSource::~WasapiSource() {
  impl_->stop = true;
  SetEvent(impl_->wake);
  impl_->thread.join();
}

void WasapiSource::HeardWindow(float* window, int count) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->heard.Window(window, count, Seconds(Clock::now()), impl_->outputLatency);
}

void WasapiSource::KeepRecording() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->heard.Keep();
}

void WasapiSource::TakeRecording(std::vector<float>& frames) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->heard.Take(frames);
}

std::string WasapiSource::TakeLoss() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return std::exchange(impl_->loss, std::string());
}

double WasapiSource::OutputLatency() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return impl_->outputLatency;
}

std::unique_ptr<SoundSource> StartSoundSource(const std::string& device, ListenFailure& failure, std::string& error) {
  return WasapiSource::Start(device, failure, error);
}

// Adds the active devices of one direction, the default first marked.
static HRESULT AddDevices(IMMDeviceEnumerator* enumerator, EDataFlow flow, std::vector<SoundInput>& inputs) {
  std::string defaultId;
  IMMDevice* fallback = nullptr;
  if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(flow, eConsole, &fallback))) {
    defaultId = DeviceId(fallback);
    fallback->Release();
  }
  IMMDeviceCollection* devices = nullptr;
  const HRESULT result = enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, &devices);
  if (FAILED(result)) return result;
  UINT count = 0;
  devices->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    IMMDevice* device = nullptr;
    if (FAILED(devices->Item(i, &device))) continue;
    SoundInput input;
    input.name = DeviceId(device);
    input.description = FriendlyName(device);
    input.outputMix = flow == eRender;
    input.isDefault = !input.name.empty() && input.name == defaultId;
    device->Release();
    if (!input.name.empty()) inputs.push_back(input);
  }
  devices->Release();
  return S_OK;
}

bool ListSoundInputs(std::vector<SoundInput>& inputs, std::string& error) {
  inputs.clear();
  bool answered = false;
  // On a thread of its own, so that the caller's COM set-up, if any, does not matter.
  std::thread([&inputs, &error, &answered] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* enumerator = nullptr;
    HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                      reinterpret_cast<void**>(&enumerator));
    if (SUCCEEDED(result)) result = AddDevices(enumerator, eRender, inputs);
    if (SUCCEEDED(result)) result = AddDevices(enumerator, eCapture, inputs);
    answered = SUCCEEDED(result);
    if (!answered) {
      inputs.clear();
      error = "the audio service does not answer: " + Describe(result);
    }
    Release(enumerator);
    if (SUCCEEDED(com)) CoUninitialize();
  }).join();
  return answered;
}
