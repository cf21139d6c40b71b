#pragma once

#include "error/result.h"
#include "network/kie_hosts.h"
#include "network/parsed_url.h"

namespace lumacrest {

// Admits only HTTPS addresses on the service's own hosts: no credentials, no port but 443, no IP
// literal or local name. Checks run in a fixed order and the first failure is the answer, always
// a Network error.
Result<void> validate_kie_outbound_url(const ParsedUrl& url, const KieHosts& hosts);

// Whether the host, as a URL gives it, is an IP address in any form libcurl or a resolver would
// take: dotted quad, inet_aton's numeric forms, an IPv6 literal with or without brackets.
bool is_ip_literal_host(std::string_view host);

}  // namespace lumacrest
