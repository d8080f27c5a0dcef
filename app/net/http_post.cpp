// HttpClient::Post: a form sent URL-encoded or, with file parts, as
// multipart data.

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <curl/curl.h>

#include "app/net/http_client.h"
#include "app/net/http_form.h"
#include "app/net/http_transfer.h"
#include "app/net/text_encoders.h"
#include "base/files/file_access.h"
#include "platform/win32_types.h"

namespace {

// The headers of every POST, in this order.
constexpr const char* kPostHeaders[] = {
    "Accept:*/*",
    "Accept-Language: ja-JP",
    "Connection: Keep-Alive",
    "Cache-Control: no-cache",
    // No "Expect: 100-continue": the body follows the headers at once.
    "Expect:",
};

bool AddHeader(curl_slist*& list, const std::string& header) {
    curl_slist* grown = curl_slist_append(list, header.c_str());
    if (grown == nullptr)
        return false;
    list = grown;
    return true;
}

std::string MultipartBoundary() {
    // Three draws; the boundary shows the third first and the first last.
    const int first = http_detail::BoundaryRandom();
    const int second = http_detail::BoundaryRandom();
    const int third = http_detail::BoundaryRandom();
    char text[64];
    std::snprintf(text, sizeof text, "---------------------------%04x%04x%04x", third, second,
                  first);
    return text;
}

}  // namespace

bool HttpClient::Post(const char* url, const HttpFormData& form) {
    const auto fail = [this](CURLcode code) {
        CloseRequest();
        platform::set_last_error(static_cast<std::uint32_t>(code));
        return false;
    };
    if (url == nullptr)
        return fail(CURLE_URL_MALFORMAT);
    // Mend: a URL longer than the 2083 characters of the work buffer was cut
    // and posted to a wrong address; it is refused and nothing is sent.
    if (std::strlen(url) >= kHttpUrlBufferSize)
        return fail(CURLE_URL_MALFORMAT);
    std::string object;
    if (connection_ == nullptr) {
        if (!CrackUrl(url) || !Connect(host_name, port, user_name, password))
            return false;
        object = std::string(url_path) + extra_info;
    } else {
        object = url;
    }
    if (!OpenPost(object.c_str()))
        return false;
    http_detail::Transfer& t = *request_;
    for (const char* header : kPostHeaders) {
        if (!AddHeader(t.headers, header))
            return fail(CURLE_OUT_OF_MEMORY);
    }

    if (form.files.empty()) {
        std::string body;
        for (std::size_t i = 0; i < form.fields.size(); ++i) {
            const std::string separator = i > 0 ? "&" : "";
            const std::string pair =
                UrlEncode(form.fields[i].name) + "=" + UrlEncode(form.fields[i].value);
            // The body and its terminator must fit 2084 bytes.
            if (body.size() + separator.size() + pair.size() + 1 > kHttpUrlBufferSize)
                return fail(CURLE_FILESIZE_EXCEEDED);
            body += separator;
            body += pair;
        }
        if (!AddHeader(t.headers, "Content-Type: application/x-www-form-urlencoded"))
            return fail(CURLE_OUT_OF_MEMORY);
        t.post_fields = std::move(body);
        curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, t.post_fields.c_str());
        curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.post_fields.size()));
        t.upload_done = true;
    } else {
        const std::string boundary = MultipartBoundary();
        if (!AddHeader(t.headers, "Content-Type: multipart/form-data; boundary=" + boundary))
            return fail(CURLE_OUT_OF_MEMORY);
        // Mend: the part headers and field blocks are not cut at 1024
        // characters; long names and values arrive whole, and the length
        // below counts the bytes that are sent.
        t.owned.reserve(form.files.size() * 2 + form.fields.size() + 1);
        t.files.reserve(form.files.size());
        for (const HttpFilePart& part : form.files) {
            std::string file_name;
            std::string_view data;
            if (part.IsPath()) {
                // Read before anything is sent: a missing file fails the POST.
                const std::unique_ptr<char16_t[]> wide = TransCode<char>(part.path.c_str());
                FileFindData find;
                int in_archive = 0;
                if (!wide || !FileExists(wide.get(), &find, &in_archive))
                    return fail(CURLE_READ_ERROR);
                platform::local_buffer loaded = LoadLocalizedFileOwned(wide.get());
                if (loaded.empty())
                    return fail(CURLE_READ_ERROR);
                data =
                    std::string_view(reinterpret_cast<const char*>(loaded.data()), loaded.size());
                t.files.push_back(std::move(loaded));
                file_name = part.path;
            } else {
                if (part.data == nullptr)
                    return fail(CURLE_READ_ERROR);
                data = std::string_view(static_cast<const char*>(part.data), part.size);
                file_name = NextMemoryPartName();
            }
            t.owned.push_back("--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                              part.name + "\"; filename=\"" + file_name +
                              "\"\r\nContent-Type: application/octet-stream\r\n\r\n");
            t.pieces.push_back(t.owned.back());
            t.pieces.push_back(data);
            t.pieces.push_back("\r\n");
        }
        for (const HttpFormField& field : form.fields) {
            t.owned.push_back("--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                              field.name + "\"\r\n\r\n" + field.value + "\r\n");
            t.pieces.push_back(t.owned.back());
        }
        t.owned.push_back("--" + boundary + "--\r\n");
        t.pieces.push_back(t.owned.back());
        std::size_t total = 0;
        for (std::string_view piece : t.pieces)
            total += piece.size();
        if (total > static_cast<std::size_t>(INT_MAX))
            return fail(CURLE_FILESIZE_EXCEEDED);
        if (!AddHeader(t.headers, "Content-Length: " + std::to_string(total)))
            return fail(CURLE_OUT_OF_MEMORY);
        curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(total));
    }
    curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
    if (!t.Start())
        return fail(CURLE_FAILED_INIT);
    // Done when the whole body went out and the answer's headers came: the
    // caller's memory parts are not read after this returns.
    if (!t.DriveUntil([&t] { return t.headers_done && t.upload_done; }))
        return fail(t.Failure(t.finished ? CURLE_SEND_ERROR : CURLE_OPERATION_TIMEDOUT));
    return true;
}
