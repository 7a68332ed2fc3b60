// The transport in a browser page: HTTP through the browser's fetch and WebSockets through the
// browser's own, both on the page's one thread. Their callbacks come between frames; like the
// desktop's network thread, they only post to the queue, so results still arrive inside Service().
#include "services/net/BrowserNetIo.h"

#include <emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/websocket.h>

#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Lifetime.h"
#include "services/net/LinkRules.h"
#include "services/net/MainThreadQueue.h"

namespace services::net {

namespace {

// "ws:" or "wss:" to match the page ("https:" pages may only open secure sockets).
std::string SocketScheme() {
  return EM_ASM_INT({ return location.protocol == 'https:' ? 1 : 0; }) ? "wss:" : "ws:";
}

// Scheme-relative, so the page's own scheme is used: the game's calls stay same-origin.
std::string HttpUrl(const ServerAddress& address, const std::string& target) {
  return "//" + address.ToString() + target;
}

/// One fetch in flight; deletes itself when the browser answers.
struct FetchCall {
  engine::Lifetime::Witness alive;
  MainThreadQueue* queue = nullptr;
  std::function<void(HttpResponse)> done;
  std::string method;
  std::string body;
  std::vector<std::string> headerStore;
  std::vector<const char*> headers;

  static void Finished(emscripten_fetch_t* fetch) {
    auto* call = static_cast<FetchCall*>(fetch->userData);
    HttpResponse r;
    // Status 0: no answer at all (refused, offline, timed out, blocked).
    if (fetch->status == 0)
      r.transportError = close_cause::Unreachable("the browser got no answer");
    else {
      r.status = fetch->status;
      r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    }
    emscripten_fetch_close(fetch);
    if (call->alive.Alive())
      call->queue->Post([fn = std::move(call->done), r = std::move(r)]() mutable { fn(std::move(r)); });
    delete call;
  }
};

class BrowserChannel;
/// The open sockets by the browser's handle: a callback finds its channel here, or nothing once
/// the channel is gone.
std::unordered_map<EMSCRIPTEN_WEBSOCKET_T, std::weak_ptr<BrowserChannel>>& Sockets() {
  static std::unordered_map<EMSCRIPTEN_WEBSOCKET_T, std::weak_ptr<BrowserChannel>> sockets;
  return sockets;
}

class BrowserChannel final : public WsChannel, public std::enable_shared_from_this<BrowserChannel> {
 public:
  BrowserChannel(MainThreadQueue& q, engine::Lifetime::Witness netAlive, WsHandlers h)
      : queue(q), alive(std::move(netAlive)), handlers(std::move(h)) {}
  ~BrowserChannel() override {
    StopPing();
    if (socket > 0) {
      Sockets().erase(socket);
      emscripten_websocket_close(socket, 1000, "");
      emscripten_websocket_delete(socket);
    }
  }

  void Start(const std::string& url) {
    EmscriptenWebSocketCreateAttributes attrs;
    emscripten_websocket_init_create_attributes(&attrs);
    attrs.url = url.c_str();
    attrs.createOnMainThread = EM_TRUE;
    socket = emscripten_websocket_new(&attrs);
    if (socket <= 0) {
      socket = 0;
      return Finish(close_cause::Unreachable("the browser refused the address"));
    }
    Sockets()[socket] = weak_from_this();
    lastHeard = emscripten_get_now();
    // The browser has no connect timeout of its own: an attempt into a dead link fails soon.
    emscripten_set_timeout(
        [](void* user) {
          auto self = Find(static_cast<EMSCRIPTEN_WEBSOCKET_T>(reinterpret_cast<intptr_t>(user)));
          if (!self || self->open || self->finished) return;
          emscripten_websocket_close(self->socket, 1000, "");
          self->Finish(close_cause::Unreachable("no answer to the connection"));
        },
        NetIo::kConnectTimeoutSeconds * 1000.0, reinterpret_cast<void*>(static_cast<intptr_t>(socket)));
    emscripten_websocket_set_onopen_callback(socket, nullptr, OnOpen);
    emscripten_websocket_set_onmessage_callback(socket, nullptr, OnMessage);
    emscripten_websocket_set_onerror_callback(socket, nullptr, OnError);
    emscripten_websocket_set_onclose_callback(socket, nullptr, OnClose);
  }

  void Send(std::string text) override {
    if (!open || finished) return;
    emscripten_websocket_send_utf8_text(socket, text.c_str());
  }

  void Close() override {
    if (finished) return;
    emscripten_websocket_close(socket, 1000, "");
    Finish("closed by the client");
  }

  void KeepAlive(std::function<std::string()> text, int intervalMs) override {
    pingText = std::move(text);
    pingIntervalMs = intervalMs;
    if (open) ArmPing();
  }

 private:
  static std::shared_ptr<BrowserChannel> Find(EMSCRIPTEN_WEBSOCKET_T s) {
    auto it = Sockets().find(s);
    return it == Sockets().end() ? nullptr : it->second.lock();
  }
  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent* e, void*) {
    if (auto self = Find(e->socket); self && !self->finished) {
      self->open = true;
      self->lastHeard = emscripten_get_now();
      self->Post([h = self->handlers] {
        if (h.onOpen) h.onOpen();
      });
      self->ArmPing();
    }
    return EM_TRUE;
  }
  static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void*) {
    auto self = Find(e->socket);
    if (!self || self->finished) return EM_TRUE;
    self->lastHeard = emscripten_get_now();
    if (!e->isText) return EM_TRUE;
    // Text arrives NUL-terminated, the terminator counted in numBytes.
    std::string text(reinterpret_cast<const char*>(e->data),
                     strnlen(reinterpret_cast<const char*>(e->data), e->numBytes));
    self->Post([h = self->handlers, text = std::move(text)]() mutable {
      if (h.onText) h.onText(std::move(text));
    });
    return EM_TRUE;
  }
  static EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent* e, void*) {
    if (auto self = Find(e->socket)) self->error = true;
    return EM_TRUE;
  }
  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* e, void*) {
    if (auto self = Find(e->socket)) {
      if (!self->open)
        self->Finish(close_cause::Unreachable("the connection was refused"));
      else
        self->Finish(self->error ? close_cause::LostLink("") : std::string("closed by the server"));
    }
    return EM_TRUE;
  }

  void Post(std::function<void()> fn) {
    if (alive.Alive()) queue.Post(std::move(fn));
  }

  void ArmPing() {
    StopPing();
    if (pingIntervalMs <= 0 || !pingText) return;
    pingTimer = emscripten_set_interval(
        [](void* user) {
          auto* self = static_cast<BrowserChannel*>(user);
          if (!self->open || self->finished) return;
          // A link that stays silent past the limit is lost, whatever the browser still believes.
          if (emscripten_get_now() - self->lastHeard > NetIo::SilenceLimitMs(self->pingIntervalMs)) {
            emscripten_websocket_close(self->socket, 1000, "");
            return self->Finish(NetIo::kSilentLinkReason);
          }
          self->Send(self->pingText());
        },
        pingIntervalMs, this);
  }
  void StopPing() {
    if (pingTimer) emscripten_clear_interval(pingTimer);
    pingTimer = 0;
  }

  void Finish(std::string reason) {
    if (finished) return;
    finished = true;
    open = false;
    StopPing();
    Post([h = handlers, reason = std::move(reason)] {
      if (h.onClosed) h.onClosed(reason);
    });
  }

  MainThreadQueue& queue;
  engine::Lifetime::Witness alive;
  WsHandlers handlers;
  EMSCRIPTEN_WEBSOCKET_T socket = 0;
  bool open = false;
  bool finished = false;
  bool error = false;
  std::function<std::string()> pingText;
  int pingIntervalMs = 0;
  long pingTimer = 0;
  double lastHeard = 0;  ///< ms (emscripten_get_now) of the last frame from the server
};

class BrowserNetIo final : public NetIo {
 public:
  ~BrowserNetIo() override {
    life.End();  // calls still in flight find it gone and post nothing
    queue.Clear();
  }

  void Http(const std::string& method, const ServerAddress& address, const std::string& target,
            const std::map<std::string, std::string>& headers, std::string body,
            std::function<void(HttpResponse)> done) override {
    auto* call = new FetchCall;
    call->alive = life.Watch();
    call->queue = &queue;
    call->done = std::move(done);
    call->method = method == "GET" ? "GET" : "POST";
    call->body = std::move(body);
    for (const auto& [name, value] : headers) {
      call->headerStore.push_back(name);
      call->headerStore.push_back(value);
    }
    if (call->method != "GET") {
      call->headerStore.push_back("Content-Type");
      call->headerStore.push_back("application/json; charset=utf-8");
    }
    for (const auto& h : call->headerStore) call->headers.push_back(h.c_str());
    call->headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, call->method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = call->headers.data();
    if (call->method != "GET") {
      attr.requestData = call->body.data();
      attr.requestDataSize = call->body.size();
    }
    attr.timeoutMSecs = NetIo::kRequestTimeoutSeconds * 1000;
    attr.userData = call;
    attr.onsuccess = FetchCall::Finished;
    attr.onerror = FetchCall::Finished;
    emscripten_fetch(&attr, HttpUrl(address, target).c_str());
  }

  // A page's WebSocket cannot carry headers of its own: the realtime client authenticates with
  // its first frame instead (UpgradeHeaders).
  std::shared_ptr<WsChannel> OpenWebSocket(const ServerAddress& address, const std::string& path, WsHandlers handlers,
                                           const std::map<std::string, std::string>&) override {
    auto channel = std::make_shared<BrowserChannel>(queue, life.Watch(), std::move(handlers));
    channel->Start(SocketScheme() + "//" + address.ToString() + path);
    return channel;
  }

  size_t Service() override { return queue.Drain(); }
  bool UpgradeHeaders() const override { return false; }
  double NowMs() const override { return emscripten_get_now(); }

  void After(int ms, std::function<void()> fn) override {
    struct Pending {
      engine::Lifetime::Witness alive;
      MainThreadQueue* queue;
      std::function<void()> fn;
    };
    emscripten_set_timeout(
        [](void* user) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(user));
          if (pending->alive.Alive()) pending->queue->Post(std::move(pending->fn));
        },
        ms, new Pending{life.Watch(), &queue, std::move(fn)});
  }

 private:
  MainThreadQueue queue;
  engine::Lifetime life;
};

}  // namespace

std::unique_ptr<NetIo> MakeBrowserNetIo() { return std::make_unique<BrowserNetIo>(); }

// In a page the browser's sockets are the only ones there are: the clients' default transport.
std::unique_ptr<NetIo> MakeSocketNetIo() { return MakeBrowserNetIo(); }

}  // namespace services::net
