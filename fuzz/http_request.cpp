// Raw HTTP requests as the server reads them: the parser with the server's limits, then what the
// server takes out of a request (path, query, headers, bearer, form body).
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <string_view>

#include "server/net/HttpTypes.h"

namespace http = boost::beast::http;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  http::request_parser<http::string_body> parser;
  parser.body_limit(16 * 1024);
  parser.header_limit(16 * 1024);
  parser.eager(true);
  boost::beast::error_code ec;
  std::size_t used = parser.put(boost::asio::buffer(data, size), ec);
  if (!ec && used < size && !parser.is_done()) parser.put_eof(ec);
  if (ec || !parser.is_header_done()) return 0;
  const auto& req = parser.get();
  ludo::server::HttpRequest out;
  out.method = std::string(req.method_string());
  std::string_view target(req.target().data(), req.target().size());
  std::size_t q = target.find('?');
  out.path = ludo::server::UrlDecode(target.substr(0, q), false);
  if (q != std::string_view::npos) out.query = ludo::server::ParseQuery(target.substr(q + 1));
  for (const auto& field : req) out.headers[std::string(field.name_string())] = std::string(field.value());
  out.headers["authorization"] = out.Header("Authorization");
  (void)out.Bearer();
  if (parser.is_done()) (void)ludo::server::ParseQuery(req.body());
  return 0;
}
