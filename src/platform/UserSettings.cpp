// typed getters: implemented by helper
