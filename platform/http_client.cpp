#include "platform/http_client.h"

THttpServices& HttpServices() {
  static THttpServices services;
  return services;
}
