/*
 * Ends the client's life once its worker has stopped.
 */
#include "content/API_Adaptor_Deleting.h"

void API_Adaptor_Deleting::workerStopped()
{
    // No member may be touched after this line.
    delete this;
}
