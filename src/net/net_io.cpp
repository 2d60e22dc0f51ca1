// Module contexts and address references, shared by every transport.

#include "net/net_io.h"

#include "core/i_system.h"
#include "core/z_zone.h"

// Builds module contexts, resolves address texts through them and counts address references.
// Resolving takes no reference, so a caller that keeps the address must reference it and release
// it later.
net_context_t *NET_NewContext(void)
{
    net_context_t *context = static_cast<net_context_t *>(Z_Malloc(sizeof(net_context_t), TAG_STATIC, nullptr));
    context->num_modules = 0;
    return context;
}

void NET_AddModule(net_context_t *context, net_module_t *module)
{
    // Checked before the store, so the index stays inside modules.
    if (context->num_modules >= NET_MAX_MODULES)
    {
        I_Error("No more modules for context");
    }
    context->modules[context->num_modules++] = module;
}

net_addr_t *NET_ResolveAddress(net_context_t *context, const char *text)
{
    for (int i = 0; i < context->num_modules; i++)
    {
        net_addr_t *addr = context->modules[i]->ResolveAddress(text);
        if (addr != nullptr)
        {
            return addr;
        }
    }
    return nullptr;
}

void NET_ReferenceAddress(net_addr_t *addr)
{
    if (addr != nullptr)
    {
        addr->refcount++;
    }
}

void NET_ReleaseAddress(net_addr_t *addr)
{
    if (addr == nullptr)
    {
        return;
    }
    addr->refcount--;
    // A release at a count of 0 gives -1 and also frees the address.
    if (addr->refcount <= 0)
    {
        addr->module->FreeAddress(addr);
    }
}
