#include "kie/entered_api_key.h"
#include "kie/generation_orchestrator.h"

// The commands that show the key or the network works again: each, after its success, resumes
// the jobs whose remote task was left waiting by a network failure. The resume's own outcome
// never changes the reply.

namespace lumacrest {

Result<CreditBalance> GenerationOrchestrator::save_and_verify_api_key(std::string_view api_key) {
    const std::string key = TRY(entered_api_key(api_key));
    const NetworkSettings network = TRY(network_settings());
    // A key the service refuses is never stored; the one stored before stays.
    const CreditBalance balance = TRY(m_gateway->fetch_credits(key, network));
    TRY(m_vault->set_secret(kApiKeyAccount, key));
    static_cast<void>(resume_recoverable_network_jobs(false));
    return balance;
}

Result<CreditBalance> GenerationOrchestrator::refresh_credits() {
    const std::string key = TRY(require_api_key());
    const NetworkSettings network = TRY(network_settings());
    const CreditBalance balance = TRY(m_gateway->fetch_credits(key, network));
    static_cast<void>(resume_recoverable_network_jobs(false));
    return balance;
}

Result<ConnectivityProbeResult> GenerationOrchestrator::test_network_connectivity(const NetworkSettings& network) {
    // The settings being edited, as they are: nothing saved is read or written, and no key is
    // needed. A client that cannot be built from them is the command's failure.
    ConnectivityProbeResult result = TRY(m_options.probe(network));
    // Any HTTP answer, a refusal of the missing key included, shows the service can be reached.
    if (result.reachable) static_cast<void>(resume_recoverable_network_jobs(false));
    return result;
}

}  // namespace lumacrest
