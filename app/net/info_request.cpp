#include "app/net/info_request.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/net/http_client.h"
#include "app/net/http_form.h"
#include "app/net/online_config.h"
#include "app/settings.h"
#include "base/files/file_access.h"
#include "base/lang/language_settings.h"
#include "base/module.h"
#include "platform/codepage.h"

namespace {

constexpr std::uint32_t kAnswerCapacity = kInfoAnswerSize - 1;

// The servers' page of screenshot uploads, beside the product's folder.
constexpr const char* kUploadPage = "../ss_upload.php";

std::string CurrentLocaleName() {
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    if (info == nullptr || info->tag.empty())
        return {};
    return WideToMultiByteString(info->tag, platform::CP_ACP);
}

// Mend: a URL longer than 2083 characters was cut and requested from a
// wrong address; now no request is made (""). The pieces are not cut at
// 1023 characters either.
std::string Checked(std::string url) {
    if (url.size() >= kHttpUrlBufferSize)
        return {};
    return url;
}

// The information server's address, then the product's folder and `page`
// when a page is given; then the query after "?" (or "&" when the address
// has a query already); then "&" and `extra` when it is given.
std::string InfoUrl(const char* page, const char* extra, std::string_view encoding) {
    std::string url = Online().info_server;
    if (page != nullptr) {
        url += kOnlineProductKey;
        url += '/';
        url += page;
    }
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += BuildInfoQuery(encoding);
    if (extra != nullptr && *extra != '\0') {
        url += '&';
        url += extra;
    }
    return Checked(std::move(url));
}

// The upload page beside the product's folder, "?" and the query.
std::string UploadUrl(std::string_view encoding) {
    std::string url = Online().info_server;
    url += kOnlineProductKey;
    url += '/';
    url += kUploadPage;
    url += '?';
    url += BuildInfoQuery(encoding);
    return Checked(std::move(url));
}

bool ReadAnswer(HttpClient& client, char* answer) {
    std::uint32_t received = 0;
    if (!client.ReadAll(answer, kAnswerCapacity, &received, false))
        return false;
    answer[received] = '\0';
    return true;
}

}  // namespace

std::string FormatInfoQuery(const InfoQueryFields& fields) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "&major=%d&minor=%d&revision=%d", fields.major,
                  fields.minor, fields.revision);
    std::string query = "product=";
    query += kOnlineProductKey;
    query += "&type=";
    query += fields.edition;
    query += numbers;
    if (!fields.locale.empty()) {
        query += "&locale=";
        query += fields.locale;
    }
    if (!fields.encoding.empty()) {
        query += "&encoding=";
        query += fields.encoding;
    }
    return query;
}

std::string BuildInfoQuery(std::string_view encoding) {
    InfoQueryFields fields;
    fields.edition = Online().edition;
    if (const FileVersionInfo* version = GetFileVersion()) {
        fields.major = static_cast<std::uint16_t>(version->product_version_ms >> 16);
        fields.minor = static_cast<std::uint16_t>(version->product_version_ms & 0xFFFF);
        fields.revision = static_cast<std::uint16_t>(version->product_version_ls >> 16);
    }
    const std::string locale = CurrentLocaleName();
    fields.locale = locale;
    fields.encoding = encoding;
    return FormatInfoQuery(fields);
}

bool StartInfoRequest(const char* page, const char* extra, char* answer,
                      std::string_view encoding) {
    if (Settings.ConnectNetwork == 0 || answer == nullptr)
        return false;
    const std::string url = InfoUrl(page, extra, encoding);
    if (url.empty())
        return false;
    HttpClient client;
    const bool answered =
        client.HasSession() && client.OpenUrl(url.c_str()) && ReadAnswer(client, answer);
    client.Close();
    return answered;
}

bool StartUploadRequest(const HttpFormData& form, char* answer, std::string_view encoding) {
    if (Settings.ConnectNetwork == 0 || answer == nullptr)
        return false;
    const std::string url = UploadUrl(encoding);
    if (url.empty())
        return false;
    HttpClient client;
    const bool answered =
        client.HasSession() && client.Post(url.c_str(), form) && ReadAnswer(client, answer);
    client.Close();
    return answered;
}
